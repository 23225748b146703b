// Running the GatherProbe module (tests/transfer/probe) in the emulated
// Modeler and reading back what it reports, plus the small scenes it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modeler/modeler.h"

namespace transfertest {

struct Sample {
  std::uint64_t id = 0;
  double position[3] = {0, 0, 0};
};

struct Incidence {
  std::uint64_t point = 0, polygon = 0;
};

struct ReportedRun {
  std::uint64_t point = 0;
  int start = 0, end = 0;
};

struct CatalogEntry {
  std::uint64_t id = 0;
  std::string name;  // "(null)" for the null end
};

struct ProbeReport {
  bool gathered = false;  // the counts line came
  int fgCount = 0, bgTotal = 0, bgCount = 0, fgSlots = 0, bgSlots = 0, fgMaxPolySize = 0, candidates = 0;
  double boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
  std::vector<Sample> fg, bg;
  std::vector<Incidence> fgIncidence, bgIncidence;
  int fgIncidenceEnd = -1, bgIncidenceEnd = -1;  // where the zero entry was found
  std::vector<ReportedRun> fgRuns, bgRuns;
  bool catalogued = false;
  int flags = 0, weightPlainCount = 0, pickCount = 0, morfCount = 0, spotCount = 0;
  int groupCount[3] = {0, 0, 0};
  std::vector<CatalogEntry> groups[3];  // each with its null end
  std::vector<int> matches;             // bg sample index per fg sample, -1 for none
  std::vector<std::string> warnings, errors;
};

const modeler::LoadedModule& gatherProbe();

// Runs "GatherProbe" with the argument's words; fails the test on a misuse.
ProbeReport runProbe(modeler::Modeler& modeler, const char* argument);

// An object with one foreground and one background layer.
struct Scene {
  mesh::Object object;
  Scene();
  std::uint32_t foreground(double x, double y, double z, bool selected = true);
  std::uint32_t background(double x, double y, double z);
  std::uint32_t polygon(bool foregroundLayer, std::vector<std::uint32_t> corners);
};

// Equal values of the same sign, or two numbers that are not numbers.
bool sameValue(double a, double b);

}  // namespace transfertest
