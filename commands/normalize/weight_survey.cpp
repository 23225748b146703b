#include "commands/normalize/weight_survey.h"

#include "commands/points/map_survey.h"

int32_t findCandidateMaps(const NormalizeContext* context) {
  const MapSurvey survey = {context->edit, context->objectFuncs, context->points.ids, context->points.count};
  return collectUsedMaps(survey, LWVMAP_WGHT, context->mapCount, context->mapNames, context->mapIds, 0);
}
