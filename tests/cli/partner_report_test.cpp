// The pairing as the command line prints it: a person reads the counts, how
// far the near partners are and what tolerance would pair the rest; a script
// reads the same as JSON.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "cli/transfer/pairing_report.h"

namespace {

std::string printed(const cli::Pairing& report) {
  std::ostringstream out;
  cli::printPairing(out, report);
  return out.str();
}

cli::Pairing someNear() {
  cli::Pairing report;
  report.tolerance = 0.01;
  report.selected = 7;
  report.exact = 4;
  report.near = {{1, 10, 0.002}, {2, 11, 0.004}};
  report.nearDistances = cli::DistanceFigures{0.004, 0.003};
  report.withoutPartner = {5};
  report.nearestDistances = cli::DistanceFigures{0.01234, 0.01234};
  return report;
}

TEST(PartnerReport, TellsAPersonTheCountsDistancesAndAToleranceThatWouldPairTheRest) {
  cli::Pairing allExact;
  allExact.selected = allExact.exact = 12;
  EXPECT_EQ(printed(allExact), "12 of 12 selected points found a partner; 0 did not\n");

  cli::Pairing withoutTolerance = someNear();
  withoutTolerance.tolerance.reset();
  withoutTolerance.exact = 6;
  withoutTolerance.near.clear();
  withoutTolerance.nearDistances.reset();
  EXPECT_EQ(printed(withoutTolerance),
            "6 of 7 selected points found a partner; 1 did not\n"
            "  nearest background point of those without: 0.01234 away at most, median 0.01234; "
            "--tolerance 0.013 pairs them all\n");

  EXPECT_EQ(printed(someNear()),
            "6 of 7 selected points found a partner; 1 did not\n"
            "  4 at the same place, 2 within 0.01: 0.004 away at most, median 0.003\n"
            "  nearest background point of those without: 0.01234 away at most, median 0.01234; "
            "--tolerance 0.013 pairs them all\n");

  cli::Pairing unreachable = someNear();
  unreachable.withoutPartner = {5, 6};
  unreachable.selected = 8;
  unreachable.unreachable = 1;
  EXPECT_NE(printed(unreachable).find("--tolerance 0.013 pairs those; 1 has none at a finite distance\n"),
            std::string::npos)
      << printed(unreachable);
  unreachable.withoutPartner = {6};
  unreachable.nearestDistances.reset();
  EXPECT_NE(printed(unreachable).find("\n  none of those without has a background point at a finite distance\n"),
            std::string::npos)
      << printed(unreachable);
}

TEST(PartnerReport, TellsAScriptTheSameFigures) {
  const nlohmann::json json = cli::pairingJson(someNear());
  EXPECT_EQ(json, (nlohmann::json{{"selectedPoints", 7},
                                  {"matched", 6},
                                  {"unmatched", 1},
                                  {"exact", 4},
                                  {"near", 2},
                                  {"tolerance", 0.01},
                                  {"nearDistance", {{"largest", 0.004}, {"median", 0.003}}},
                                  {"unmatchedNearestDistance", {{"largest", 0.01234}, {"median", 0.01234}}},
                                  {"sampling", nullptr},
                                  {"sampled", 0},
                                  {"sampledDistance", nullptr},
                                  {"sampledShareOfDiagonal", nullptr},
                                  {"backgroundDiagonal", 0.0},
                                  {"maxDistance", nullptr},
                                  {"maxDistanceRule", nullptr},
                                  {"beyondMaxDistance", 0},
                                  {"beyondMaxDistancePoints", nlohmann::json::array()},
                                  {"farSampled", 0},
                                  {"inpainting", nullptr},
                                  {"samplingWarning", nullptr},
                                  {"unreachable", 0}}));
  cli::Pairing plain;
  plain.selected = plain.exact = 3;
  const nlohmann::json none = cli::pairingJson(plain);
  EXPECT_TRUE(none["tolerance"].is_null());
  EXPECT_TRUE(none["nearDistance"].is_null());
  EXPECT_TRUE(none["unmatchedNearestDistance"].is_null());
  plain.tolerance = std::numeric_limits<double>::infinity();
  EXPECT_EQ(cli::pairingJson(plain)["tolerance"], "infinity");
}

// The suggestion, read back as the tolerance, pairs the farthest point too.
TEST(PartnerReport, SuggestsTheShortestToleranceOfTwoDigitsThatCoversADistance) {
  struct Case {
    double distance;
    const char* text;
  };
  const Case cases[] = {{0.01234, "0.013"}, {0.0015, "0.0015"}, {0.00150000001, "0.0016"}, {9.96e-4, "0.001"},
                        {0.0991, "0.1"},    {1e-6, "1e-06"},    {1.0000001e-6, "1.1e-06"}, {2.0, "2"},
                        {7.25, "7.3"},      {99.5, "100"},    {123.4, "130"},            {0.0, "0"}};
  for (const Case& c : cases) {
    const std::string text = cli::toleranceCovering(c.distance);
    EXPECT_EQ(text, c.text) << c.distance;
    EXPECT_GE(std::stod(text), c.distance) << c.distance;
  }
}

}  // namespace
