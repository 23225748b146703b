/*
 * Turns one map of one or two scenes into panels and legends and hands them to compose. The kind
 * of map chooses the ramp, the legend and whether values or UVs are drawn. For a weight map with a
 * second scene, sourceValuesAt finds the source's value at each result point, and both the
 * difference panel and the figures are computed from that one list. Panels and legends only point
 * to meshes, values and ramps, so the scenes and the locals of drawMapPicture must live until
 * compose returns.
 */
#include "cli/show/map_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "geometry/coincident_points.h"

namespace picture {
namespace {

// Three significant digits: 0.012345 becomes 0.0123 and 1234567 becomes 1.23e+06.
std::string shortNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", double(value));
  return text;
}

// The second object is asked for the type only when the first lacks the map; when neither has it,
// the type stays empty and the name still appears.
std::string mapTitle(const MapChoice& map, const ShownObject& first, const ShownObject& second) {
  std::string type = first.scene->hasMap ? first.scene->mapType
                     : second.scene != nullptr && second.scene->hasMap ? second.scene->mapType
                                                                         : std::string();
  return type + " \"" + map.name + "\"";
}

// Starts from 0, so a scene without finite positive values gives 0; one infinite value cannot
// stretch the scale.
float largestValue(const Scene& scene) {
  float largest = 0;
  for (float v : scene.cornerValues)
    if (std::isfinite(v)) largest = std::max(largest, v);
  return largest;
}

}  // namespace

namespace {

// Per point of the result, the source's value there: at a coincident point its own, elsewhere sampled; NaN for none.
std::vector<float> sourceValuesAt(const Scene& source, const Scene& result, const SampleFirst& sampleFirst) {
  // Paired by the transfer's rule, in doubles as the transfer reads positions.
  auto positions = [](const std::vector<Vec3f>& points) {
    std::vector<geometry::Position> read;
    read.reserve(points.size());
    for (const Vec3f& p : points) read.push_back({p.x, p.y, p.z});
    return read;
  };
  const std::vector<geometry::Position> resultPoints = positions(result.mesh.positions);
  // partner has an entry for each result point: the index of a source point, or noPoint.
  const std::vector<std::uint32_t> partner = geometry::coincidentPoints(positions(source.mesh.positions), resultPoints);
  // Per result point, the source's value there.
  std::vector<float> sourceValue(resultPoints.size(), std::numeric_limits<float>::quiet_NaN());
  // alone and aloneAt run in parallel: position k belongs to result point alone[k], which is how
  // the samples find their way back.
  std::vector<std::uint32_t> alone;
  std::vector<geometry::Position> aloneAt;
  for (std::uint32_t p = 0; p < resultPoints.size(); ++p) {
    if (partner[p] != geometry::noPoint) {
      sourceValue[p] = source.pointValues[partner[p]];
    } else {
      alone.push_back(p);
      aloneAt.push_back(resultPoints[p]);
    }
  }
  // All points without a partner are sampled in one call, which must return a value for each
  // position in the same order. Without sampleFirst they stay NaN.
  if (!alone.empty() && sampleFirst) {
    const std::vector<float> sampled = sampleFirst(aloneAt);
    for (std::size_t k = 0; k < alone.size(); ++k) sourceValue[alone[k]] = sampled[k];
  }
  return sourceValue;
}

// Values are held per corner and source values per point, so triangles leads from a corner to its
// point. A corner of 0.75 over a source value of 0.5 gives 0.25.
std::vector<float> cornerDifferences(const Scene& result, const std::vector<float>& sourceValue) {
  std::vector<float> differences(result.cornerValues.size(), std::numeric_limits<float>::quiet_NaN());
  for (std::size_t corner = 0; corner < differences.size(); ++corner)
    differences[corner] = result.cornerValues[corner] - sourceValue[result.mesh.triangles[corner]];  // NaN stays NaN
  return differences;
}

// Counts points and not corners, so a point shared by many triangles weighs once. Differences of
// 0.5, NaN and 0.25 give 2 points, a largest of 0.5 and a mean of 0.375.
DifferenceFigures figuresOf(const Scene& result, const std::vector<float>& sourceValue) {
  DifferenceFigures figures;
  double sum = 0;
  for (std::size_t p = 0; p < sourceValue.size() && p < result.pointValues.size(); ++p) {
    const double difference = std::fabs(double(result.pointValues[p]) - double(sourceValue[p]));
    // Passes over points with no value on one side, which would otherwise turn the sum into NaN.
    if (!std::isfinite(difference)) continue;
    figures.largest = std::max(figures.largest, difference);
    sum += difference;
    ++figures.points;
  }
  // With nothing to compare, the mean stays 0; points tells this apart from a true mean of 0.
  if (figures.points > 0) figures.mean = sum / double(figures.points);
  return figures;
}

}  // namespace



Composition drawMapPicture(View view, int width, int height, const MapChoice& map, const ShownObject& first,
                           const ShownObject& second, const SampleFirst& sampleFirst,
                           std::optional<DifferenceFigures>* figures) {
  // The first object must have a scene, as it is read without a check; the second joins only when
  // it has one.
  std::vector<const ShownObject*> shown{&first};
  if (second.scene != nullptr) shown.push_back(&second);
  Box framed;
  for (const ShownObject* object : shown) framed.merge(object->scene->bounds);

  std::vector<PanelContent> panels;
  std::vector<Legend> legends;
  // A null ramp makes compose draw the UVs. The panels keep legend 0, so the objects share the
  // first legend pushed.
  auto addObjectPanels = [&](const ColourRamp* ramp) {
    for (const ShownObject* object : shown) {
      PanelContent panel;
      panel.caption = object->caption + (object->scene->hasMap ? "" : "  (no such map)");
      panel.mesh = &object->scene->mesh;
      panel.ramp = ramp;
      panel.cornerValues = object->scene->cornerValues;
      panel.cornerUvs = object->scene->cornerUvs;
      panels.push_back(std::move(panel));
    }
  };
  const std::string title = mapTitle(map, first, second);

  // The selection and morph cases assign to this variable instead of making their own, because
  // panels and legends keep its address beyond the switch.
  ColourRamp ramp = ColourRamp::perceptual(0, 1);
  const ColourRamp diverging = ColourRamp::diverging();
  // Declared outside the switch because the difference panel holds a span over it that compose
  // reads later.
  std::vector<float> differences;
  switch (map.kind) {
    case DrawnKind::weight: {
      addObjectPanels(&ramp);
      legends.push_back({title, &ramp, {{"0", 0.0f}, {"0.5", 0.5f}, {"1", 1.0f}},
                         {{"no value", ramp.none}, {"below 0", ramp.below}, {"above 1", ramp.above}}});
      if (second.scene != nullptr) {
        const std::vector<float> sourceValue = sourceValuesAt(*first.scene, *second.scene, sampleFirst);
        differences = cornerDifferences(*second.scene, sourceValue);
        if (figures != nullptr) *figures = figuresOf(*second.scene, sourceValue);
        PanelContent panel;
        panel.caption = "difference: right less left";
        panel.mesh = &second.scene->mesh;
        panel.ramp = &diverging;
        panel.cornerValues = differences;
        // The index of the legend pushed just below, after the shared one at 0.
        panel.legend = 1;
        panels.push_back(std::move(panel));
        legends.push_back({"", &diverging, {{"-1", -1.0f}, {"0", 0.0f}, {"+1", 1.0f}},
                           {{"no value", diverging.none}}});
      }
      break;
    }
    case DrawnKind::selection:
      ramp = ColourRamp::twoColour(colours::notInSet, colours::inSet);
      addObjectPanels(&ramp);
      legends.push_back({title, nullptr, {}, {{"in the set", colours::inSet}, {"not in it", colours::notInSet}}});
      break;
    case DrawnKind::morph: {
      // One scale for both objects, from no displacement to the largest.
      float largest = 0;
      for (const ShownObject* object : shown) largest = std::max(largest, largestValue(*object->scene));
      // When nothing is displaced the scale runs from 0 to 1, so that it never has zero length.
      ramp = ColourRamp::perceptual(0, largest > 0 ? largest : 1);
      addObjectPanels(&ramp);
      // Only the label is rounded: a largest displacement of 2.3456 reads 2.35, with its tick at
      // the full value.
      legends.push_back({title + " displacement", &ramp, {{"0", 0.0f}, {shortNumber(ramp.high()), ramp.high()}}, {}});
      break;
    }
    case DrawnKind::uv: {
      addObjectPanels(nullptr);
      const Checker checker;
      // The count comes from a default Checker, as do the panels' own checkers, so the legend
      // matches what is drawn.
      legends.push_back({title + ", " + std::to_string(checker.checksPerUnit) + " checks a unit", nullptr, {},
                         {{"no value", checker.none}}});
      break;
    }
  }
  return compose(view, framed, width, height, panels, legends);
}

}  // namespace picture
