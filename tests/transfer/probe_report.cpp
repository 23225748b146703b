#include "tests/transfer/probe_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace transfertest {

namespace {

std::uint64_t hexNumber(std::istringstream& in) {
  std::string word;
  in >> word;
  return std::strtoull(word.c_str(), nullptr, 16);
}

double exactDouble(std::istringstream& in) {
  std::string word;
  in >> word;
  return std::strtod(word.c_str(), nullptr);
}

Sample sample(std::istringstream& in) {
  Sample s;
  s.id = hexNumber(in);
  for (double& axis : s.position) axis = exactDouble(in);
  return s;
}

void readIncidence(std::istringstream& in, std::vector<Incidence>& list, int& end) {
  std::string first;
  in >> first;
  if (first == "end") {
    in >> end;
    return;
  }
  Incidence entry;
  entry.point = std::strtoull(first.c_str(), nullptr, 16);
  entry.polygon = hexNumber(in);
  list.push_back(entry);
}

ReportedRun readRun(std::istringstream& in) {
  ReportedRun r;
  r.point = hexNumber(in);
  in >> r.start >> r.end;
  return r;
}

void readLine(ProbeReport& report, const std::string& text) {
  std::istringstream in(text);
  std::string kind;
  in >> kind;
  if (kind == "counts") {
    report.gathered = true;
    in >> report.fgCount >> report.bgTotal >> report.bgCount >> report.fgSlots >> report.bgSlots >>
        report.fgMaxPolySize;
  } else if (kind == "box") {
    for (double& axis : report.boxMin) axis = exactDouble(in);
    for (double& axis : report.boxMax) axis = exactDouble(in);
  } else if (kind == "fg") {
    report.fg.push_back(sample(in));
  } else if (kind == "bg") {
    report.bg.push_back(sample(in));
  } else if (kind == "fi") {
    readIncidence(in, report.fgIncidence, report.fgIncidenceEnd);
  } else if (kind == "bi") {
    readIncidence(in, report.bgIncidence, report.bgIncidenceEnd);
  } else if (kind == "fr") {
    report.fgRuns.push_back(readRun(in));
  } else if (kind == "br") {
    report.bgRuns.push_back(readRun(in));
  } else if (kind == "candidates") {
    in >> report.candidates;
  } else if (kind == "catalog") {
    report.catalogued = true;
    in >> report.flags >> report.weightPlainCount >> report.pickCount >> report.morfCount >> report.spotCount;
  } else if (kind == "group") {
    int g = 0;
    in >> g;
    in >> report.groupCount[g];
  } else if (kind == "entry") {
    int g = 0, e = 0;
    in >> g >> e;
    CatalogEntry entry;
    entry.id = hexNumber(in);
    in >> std::ws;
    std::getline(in, entry.name);
    report.groups[g].push_back(entry);
  } else if (kind == "match") {
    int i = 0, j = 0;
    in >> i >> j;
    report.matches.push_back(j);
  } else {
    ADD_FAILURE() << "the probe said: " << text;
  }
}

}  // namespace

const modeler::LoadedModule& gatherProbe() {
  static const modeler::LoadedModule module = modeler::LoadedModule::open(GATHER_PROBE_FILE);
  return module;
}

ProbeReport runProbe(modeler::Modeler& modeler, const char* argument) {
  ProbeReport report;
  std::int32_t result = modeler.run(gatherProbe(), "GatherProbe", argument);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(modeler.misuse()) << modeler.misuse()->operation << ": " << modeler.misuse()->what;
  for (const modeler::Message& message : modeler.journal().messages) {
    switch (message.channel) {
      case modeler::Channel::info: readLine(report, message.text); break;
      case modeler::Channel::warning: report.warnings.push_back(message.text); break;
      case modeler::Channel::error: report.errors.push_back(message.text); break;
    }
  }
  return report;
}

Scene::Scene() {
  object.layers.resize(2);
  object.layers[0].number = 0;
  object.layers[0].role = mesh::LayerRole::foreground;
  object.layers[1].number = 1;
  object.layers[1].role = mesh::LayerRole::background;
}

std::uint32_t Scene::foreground(double x, double y, double z, bool selected) {
  object.points.push_back({{x, y, z}, 0, selected});
  return std::uint32_t(object.points.size() - 1);
}

std::uint32_t Scene::background(double x, double y, double z) {
  object.points.push_back({{x, y, z}, 1, false});
  return std::uint32_t(object.points.size() - 1);
}

std::uint32_t Scene::polygon(bool foregroundLayer, std::vector<std::uint32_t> corners) {
  mesh::Polygon p;
  p.layer = foregroundLayer ? 0 : 1;
  p.corners = std::move(corners);
  object.polygons.add(std::move(p));
  return std::uint32_t(object.polygons.size() - 1);
}

bool sameValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace transfertest
