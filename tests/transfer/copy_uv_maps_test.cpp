// The per-polygon UV copy: each polygon around a matched point takes the
// partner's value on the background polygon with the same corners in space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/transfer/transfer_run_fixture.h"

namespace transfer_test {
namespace {

using modeler::Modeler;
using mesh::typeCode;

// Six positions, as foreground points a to f and background points A to F;
// only b is selected, and B is its partner.
//
//   a ---- b ---- c        A ---- B ---- C
//   |      |      |        |      |      |
//   d ---- e ---- f        D ---- E ---- F
constexpr Vec3 grid[6] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
constexpr std::uint32_t b = 1, B = 7;

std::uint32_t pointOf(char letter) {
  return letter >= 'a' ? std::uint32_t(letter - 'a') : std::uint32_t(6 + (letter - 'A'));
}

// polygon: an index into the case's foreground or background polygons; -1
// for the point's own value.
struct UvValue {
  int polygon;
  float u, v;
};
constexpr int pointItself = -1;

struct UvCase {
  const char* name;
  std::vector<std::string> fgPolygons, bgPolygons;  // corners by letter, in order
  std::vector<UvValue> fgValues, bgValues;          // of b and of B
  std::vector<UvValue> expected;                    // every value b holds afterwards
};

void PrintTo(const UvCase& param, std::ostream* out) { *out << param.name; }

// The catalog offers a map only when a candidate has a point value in it, as
// every point with per-polygon values has in the Modeler's objects; so b and
// B hold point values wherever the case is about polygon values.
const UvCase cases[] = {
    {"each polygon takes its coincident polygons value",
     {"abed", "bcfe"},
     {"BCFE", "ABED"},
     {{0, 0.7f, 0.7f}, {1, 0.8f, 0.8f}, {pointItself, 0.5f, 0.5f}},
     {{1, 0.1f, 0.1f}, {0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.1f, 0.1f}, {1, 0.9f, 0.9f}}},
    {"no pairing across different topology",
     {"abed"},
     {"BCFE"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.7f, 0.7f}}},
    {"triangle never pairs with quad",
     {"abe"},
     {"ABED"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.7f, 0.7f}}},
    {"quad never pairs with triangle on three of its corners",
     {"abed"},
     {"ABE"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.7f, 0.7f}}},
    {"opposite winding pairs",
     {"abed"},
     {"ADEB"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.9f, 0.9f}}},
    {"point value of partner written on polygon",
     {"abed"},
     {"ABED"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {{pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.5f, 0.5f}, {0, 0.4f, 0.4f}}},
    {"point value rewritten from partners polygon",
     {"abed"},
     {"ABED"},
     {{pointItself, 0.5f, 0.5f}},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {{pointItself, 0.9f, 0.9f}}},
    {"partner without value removes polygon value",
     {"abed"},
     {"ABED"},
     {{0, 0.7f, 0.7f}, {pointItself, 0.5f, 0.5f}},
     {},
     {{pointItself, 0.5f, 0.5f}}},
    {"partner without value removes point value", {"abed"}, {"ABED"}, {{pointItself, 0.5f, 0.5f}}, {}, {}},
    {"point without value gains none",
     {"abed"},
     {"ABED"},
     {},
     {{0, 0.9f, 0.9f}, {pointItself, 0.4f, 0.4f}},
     {}},
};

// b's values: its own, then one per foreground polygon, in polygon order.
std::vector<UvValue> valuesOfB(const Object& object, std::size_t fgPolygons) {
  std::vector<UvValue> found;
  if (std::optional<Values> own = pointValue(object, typeCode("TXUV"), "UV", b))
    found.push_back({pointItself, (*own)[0], (*own)[1]});
  for (std::uint32_t q = 0; q < fgPolygons; ++q)
    if (std::optional<Values> value = polygonValue(object, typeCode("TXUV"), "UV", b, q))
      found.push_back({int(q), (*value)[0], (*value)[1]});
  return found;
}

std::string describe(const std::vector<UvValue>& values) {
  std::string text;
  for (const UvValue& value : values)
    text += "[" + std::to_string(value.polygon) + ": " + std::to_string(value.u) + ", " + std::to_string(value.v) + "]";
  return text.empty() ? "none" : text;
}

class UvCopy : public ::testing::TestWithParam<UvCase> {};

TEST_P(UvCopy, CopiesPolygonByPolygon) {
  const UvCase& c = GetParam();
  Scene scene;
  for (const Vec3& position : grid) scene.fg(position, false);
  for (const Vec3& position : grid) scene.bg(position);
  scene.object.points[b].selected = true;
  std::vector<std::uint32_t> fgPolygons, bgPolygons;
  const auto corners = [](const std::string& letters) {
    std::vector<std::uint32_t> points;
    for (char letter : letters) points.push_back(pointOf(letter));
    return points;
  };
  for (const std::string& letters : c.fgPolygons) fgPolygons.push_back(scene.fgPolygon(corners(letters)));
  for (const std::string& letters : c.bgPolygons) bgPolygons.push_back(scene.bgPolygon(corners(letters)));
  mesh::VertexMap& uv = scene.map(typeCode("TXUV"), "UV");
  const auto place = [&](std::uint32_t point, const std::vector<UvValue>& values,
                         const std::vector<std::uint32_t>& polygons) {
    for (const UvValue& value : values) {
      const float pair[2] = {value.u, value.v};
      if (value.polygon == pointItself)
        uv.set(point, pair);
      else
        uv.setOnPolygon(point, polygons[std::size_t(value.polygon)], pair);
    }
  };
  place(b, c.fgValues, fgPolygons);
  place(B, c.bgValues, bgPolygons);

  Modeler modeler(scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  EXPECT_EQ(describe(valuesOfB(modeler.object(), c.fgPolygons.size())), describe(c.expected));
  // The copy looked at b's polygons: the map was offered and chosen.
  EXPECT_NE(firstCall(modeler.journal(), "polyInfo"), std::string::npos);
}

// Two coincident background quads around B with different values: the first
// that pairs is the only one used, so b's value on its quad is written once.
TEST(UvDuplicates, OnlyOnePairingPolygonIsUsed) {
  Scene scene;
  for (const Vec3& position : grid) scene.fg(position, false);
  for (const Vec3& position : grid) scene.bg(position);
  scene.object.points[b].selected = true;
  const std::uint32_t p = scene.fgPolygon({0, 1, 4, 3});
  const std::uint32_t q1 = scene.bgPolygon({6, 7, 10, 9});
  const std::uint32_t q2 = scene.bgPolygon({6, 7, 10, 9});
  mesh::VertexMap& uv = scene.map(typeCode("TXUV"), "UV");
  const float own[2] = {0.7f, 0.7f}, first[2] = {0.1f, 0.1f}, second[2] = {0.2f, 0.2f};
  uv.set(b, own);
  uv.setOnPolygon(b, p, own);
  uv.set(B, own);
  uv.setOnPolygon(B, q1, first);
  uv.setOnPolygon(B, q2, second);

  Modeler modeler(scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  const std::vector<std::string>& calls = modeler.journal().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "pntVPMap"), 1);
  const std::optional<Values> after = polygonValue(modeler.object(), typeCode("TXUV"), "UV", b, p);
  EXPECT_TRUE(after == (Values{0.1f, 0.1f}) || after == (Values{0.2f, 0.2f}));
}

// A point whose value is per point takes it once from every pairing polygon
// around it, so the last one in its incidence run decides; the run keeps
// the order of the host's polygon scan, on every platform and C library.
// Twelve triangles fan around b, listed out of angular order, over a fan
// around B of which each triangle gives B a value of its own: b's writes
// follow the foreground's scan order, and the last triangle scanned wins.
TEST(UvScanOrder, APointValueIsWrittenInTheScanOrderOfItsPolygons) {
  constexpr int fan = 12;
  const int fgOrder[fan] = {5, 0, 9, 3, 11, 7, 1, 10, 4, 8, 2, 6};
  const int bgOrder[fan] = {2, 7, 0, 11, 4, 9, 6, 1, 8, 3, 10, 5};
  Scene scene;
  const std::uint32_t centre = scene.fg({0, 0, 0});
  std::vector<std::uint32_t> rim, bgRim;
  for (int k = 0; k < fan; ++k) {
    const double angle = 6.283185307179586 * k / fan;
    rim.push_back(scene.fg({std::cos(angle), std::sin(angle), 0}, false));
  }
  const std::uint32_t partner = scene.bg({0, 0, 0});
  for (int k = 0; k < fan; ++k) bgRim.push_back(scene.bg(scene.object.points[rim[std::size_t(k)]].position));
  const auto wedge = [&](const std::vector<std::uint32_t>& points, std::uint32_t middle, int k) {
    return std::vector<std::uint32_t>{middle, points[std::size_t(k)], points[std::size_t((k + 1) % fan)]};
  };
  for (int k : fgOrder) scene.fgPolygon(wedge(rim, centre, k));
  mesh::VertexMap& uv = scene.map(typeCode("TXUV"), "UV");
  const float own[2] = {0.5f, 0.5f};
  uv.set(centre, own);
  uv.set(partner, own);
  for (int k : bgOrder) {
    const std::uint32_t q = scene.bgPolygon(wedge(bgRim, partner, k));
    const float wedgeValue[2] = {float(k) / 16, 1 - float(k) / 16};
    uv.setOnPolygon(partner, q, wedgeValue);
  }

  Modeler modeler(scene.object);
  ASSERT_EQ(runTransfer(modeler, chooseEverything()), 0);
  expectCleanEnd(modeler);
  std::vector<std::vector<float>> written, inScanOrder;
  for (const modeler::ValueWrite& write : modeler.journal().writes)
    if (write.point == centre) written.push_back(write.values);
  for (int k : fgOrder) inScanOrder.push_back({float(k) / 16, 1 - float(k) / 16});
  EXPECT_EQ(written, inScanOrder);
  EXPECT_EQ(pointValue(modeler.object(), typeCode("TXUV"), "UV", centre), (Values{6.0f / 16, 10.0f / 16}));
}

INSTANTIATE_TEST_SUITE_P(Brackwen, UvCopy, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<UvCase>& param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Two UV maps over one quad and its coincident background quad, and a
// selected point off the mesh with no partner; only "Second" is ticked.
TEST(UvEntryChoice, UnchosenMapsAndPointsWithoutPartnerAreLeftAlone) {
  Scene scene;
  const Vec3 corners[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  for (const Vec3& corner : corners) scene.fg(corner);
  for (const Vec3& corner : corners) scene.bg(corner);
  const std::uint32_t alone = scene.fg({5, 5, 0});
  const std::uint32_t p = scene.fgPolygon({0, 1, 2, 3});
  const std::uint32_t q = scene.bgPolygon({4, 5, 6, 7});
  const std::uint32_t triangle = scene.fgPolygon({alone, 0, 3});
  const float old[2] = {0.7f, 0.7f}, source[2] = {0.1f, 0.2f};
  for (const char* name : {"First", "Second"}) {
    mesh::VertexMap& map = scene.map(typeCode("TXUV"), name);
    map.setOnPolygon(0, p, old);
    map.setOnPolygon(4, q, source);
    map.setOnPolygon(alone, triangle, old);
    map.set(alone, old);
  }
  Modeler modeler(scene.object);
  ASSERT_EQ(runTransfer(modeler, {UserAction::tab(2), UserAction::click(1), UserAction::confirm()}), 0);
  expectCleanEnd(modeler);
  const Object& after = modeler.object();
  EXPECT_EQ(polygonValue(after, typeCode("TXUV"), "First", 0, p), (Values{0.7f, 0.7f}));
  EXPECT_EQ(polygonValue(after, typeCode("TXUV"), "Second", 0, p), (Values{0.1f, 0.2f}));
  for (const char* name : {"First", "Second"}) {
    EXPECT_EQ(polygonValue(after, typeCode("TXUV"), name, alone, triangle), (Values{0.7f, 0.7f}));
    EXPECT_EQ(pointValue(after, typeCode("TXUV"), name, alone), (Values{0.7f, 0.7f}));
  }
  ASSERT_EQ(modeler.journal().changes.size(), 1u);
  EXPECT_EQ(modeler.journal().changes[0].name, "Second");
}

// Points without polygons in the foreground: no UV can be written, but the
// copy still selects each chosen map in turn, as it always begins.
TEST(UvEntryChoice, EachChosenMapIsSelectedAlsoWithoutForegroundPolygons) {
  Scene scene;
  const Vec3 corners[3] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  for (const Vec3& corner : corners) scene.fg(corner);
  for (const Vec3& corner : corners) scene.bg(corner);
  const std::uint32_t q = scene.bgPolygon({3, 4, 5});
  const float source[2] = {0.1f, 0.2f};
  for (const char* name : {"First", "Second"}) {
    scene.map(typeCode("TXUV"), name).set(3, source);
    scene.map(typeCode("TXUV"), name).setOnPolygon(3, q, source);
  }
  Modeler modeler(scene.object);
  ASSERT_EQ(runTransfer(modeler, {UserAction::tab(2), UserAction::key('q'), UserAction::confirm()}), 0);
  expectCleanEnd(modeler);
  const modeler::Journal& journal = modeler.journal();
  ASSERT_EQ(journal.edits.size(), 2u);
  const std::size_t writing = lastCall(journal, "editBegin");
  std::size_t selections = 0;
  for (std::size_t k = writing; k < journal.calls.size(); ++k) selections += journal.calls[k] == "pointVSet";
  EXPECT_EQ(selections, 2u);
  EXPECT_EQ(firstCall(journal, "pntVMap", writing), std::string::npos);
  EXPECT_TRUE(journal.changes.empty());
}

}  // namespace
}  // namespace transfer_test
