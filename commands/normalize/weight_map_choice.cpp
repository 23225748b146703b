#include "commands/normalize/weight_map_choice.h"

#include "panels/normalize_panel.h"
#include "panels/panel_titles.h"

int chooseWeightMaps(GlobalFunc* global, NormalizeContext* context, int build) {
  WeightMapList maps = {context->mapNames, context->chosen, context->mapCount, context->chosenCount,
                        normalizePanelTitle};
  const int answer = runNormalizePanel(global, &maps, build);
  context->chosenCount = maps.chosenCount;
  return answer;
}
