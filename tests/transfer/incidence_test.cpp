// The sorted incidence lists, and findRun and findRuns against a scan from
// the list's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <random>
#include <set>
#include <vector>

#include "commands/transfer/incidence.h"
#include "tests/transfer/incidence_order.h"
#include "tests/transfer/literal_references.h"

namespace {

LWPntID pointAt(std::uint64_t bits) { return reinterpret_cast<LWPntID>(std::uintptr_t(bits)); }
LWPolID polygonAt(std::uint64_t bits) { return reinterpret_cast<LWPolID>(std::uintptr_t(bits)); }
std::uint64_t bitsOf(LWPntID point) { return std::uint64_t(reinterpret_cast<std::uintptr_t>(point)); }

// A list as collectIncidence leaves it: corners in scan order, then the zero entry.
std::vector<PolyIncidence> scannedList(std::mt19937_64& random, const std::vector<std::uint64_t>& keys, int length) {
  std::vector<PolyIncidence> list;
  for (int k = 0; k < length; ++k) list.push_back({pointAt(keys[random() % keys.size()]), polygonAt(k + 1)});
  list.push_back({});
  return list;
}

TEST(CompareIncidence, OrdersPointsAsUnsignedNumbersAndIgnoresPolygons) {
  const PolyIncidence low = {pointAt(1), polygonAt(99)};
  const PolyIncidence lowElsewhere = {pointAt(1), polygonAt(2)};
  const PolyIncidence high = {pointAt(0x8000000000000000u), polygonAt(1)};
  EXPECT_EQ(compareIncidence(&low, &high), -1);
  EXPECT_EQ(compareIncidence(&high, &low), 1);
  EXPECT_EQ(compareIncidence(&low, &lowElsewhere), 0);
}

TEST(SortIncidence, GathersEveryPointIntoOneRunAndKeepsEveryEntry) {
  std::mt19937_64 random(7);
  const std::vector<std::uint64_t> keys = {3, 0x10, 0x7fffffffffffffffu, 0x8000000000000000u, 0xffffffffffffff00u, 42};
  std::vector<PolyIncidence> list = scannedList(random, keys, 200);
  std::multiset<std::pair<std::uint64_t, std::uintptr_t>> before, after;
  for (int k = 0; k < 200; ++k) before.insert({bitsOf(list[k].point), reinterpret_cast<std::uintptr_t>(list[k].polygon)});
  sortIncidence(list.data(), 200);
  for (int k = 0; k < 200; ++k) after.insert({bitsOf(list[k].point), reinterpret_cast<std::uintptr_t>(list[k].polygon)});
  EXPECT_EQ(before, after);
  for (int k = 1; k < 200; ++k) EXPECT_LE(bitsOf(list[k - 1].point), bitsOf(list[k].point)) << k;
  EXPECT_EQ(list[200].point, nullptr) << "the zero entry stays at the end";
  EXPECT_EQ(incidenceLength(list.data()), 200);
}

// Polygons are numbered in scan order, so within every point's run they
// must ascend: the entries of one point keep the order the scan gave them.
TEST(SortIncidence, KeepsTheScanOrderWithinEveryPoint) {
  std::mt19937_64 random(13);
  const std::vector<std::uint64_t> keys = {5, 0x100, 0x8000000000000001u, 0xfffffffffffffffeu, 77, 0x123456789abcdefu};
  for (int length : {2, 3, 17, 200, 1000}) {
    std::vector<PolyIncidence> list = scannedList(random, keys, length);
    ASSERT_TRUE(sortIncidence(list.data(), length));
    for (int k = 1; k < length; ++k) {
      if (list[k - 1].point != list[k].point) continue;
      EXPECT_LT(reinterpret_cast<std::uintptr_t>(list[k - 1].polygon), reinterpret_cast<std::uintptr_t>(list[k].polygon))
          << "length " << length << ", entry " << k;
    }
  }
}

// Long lists, in every way the sort may take them: keys that differ in many
// bits (split by their highest bits first), in a few low bits only, in bits
// far apart, in none, and already in order; the result is a stable sort's,
// also of lists long enough to be sorted in halves and merged (equal keys in
// both halves).
TEST(SortIncidence, AgreesWithAStableSortOfLongListsOfEveryKind) {
  std::mt19937_64 random(29);
  struct Kind {
    const char* name;
    std::function<std::uint64_t()> key;
  };
  std::uint64_t ascending = 1;
  const std::vector<Kind> kinds = {
      {"wide", [&] { return random() | 1; }},
      {"wide with repeats", [&] { return (random() % 5000) * 0x9e3779b97f4a7c15u | 1; }},
      {"narrow", [&] { return 1 + random() % 3000; }},
      {"far apart bits", [&] { return (random() % 2 == 0 ? 0x8000000000000000u : 0) | (1 + random() % 16); }},
      {"one key", [&] { return std::uint64_t{0xabcdef}; }},
      {"in order", [&] { return ascending += random() % 3; }},
  };
  for (const Kind& kind : kinds)
    for (int length : {5000, 70000, (1 << 20) + 3}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(length) + " entries");
      std::vector<PolyIncidence> list;
      for (int k = 0; k < length; ++k) list.push_back({pointAt(kind.key()), polygonAt(k + 1)});
      list.push_back({});
      std::vector<PolyIncidence> expected = list;
      std::stable_sort(expected.begin(), expected.end() - 1, [](const PolyIncidence& a, const PolyIncidence& b) {
        return bitsOf(a.point) < bitsOf(b.point);
      });
      ASSERT_TRUE(sortIncidence(list.data(), length));
      for (int k = 0; k <= length; ++k) {
        ASSERT_EQ(list[k].point, expected[k].point) << "entry " << k;
        ASSERT_EQ(list[k].polygon, expected[k].polygon) << "entry " << k;
      }
    }
}

// A sorted list and the points to look up in it: keys spread over the whole
// unsigned range, runs of every length, one-entry lists, empty lists; every
// key (some more than once), then points mostly absent, some below and
// above all keys, now and then null.
struct SortedLookups {
  std::vector<PolyIncidence> list;
  int length;
  std::vector<std::uint64_t> queries;
};

SortedLookups randomLookups(std::mt19937_64& random) {
  std::vector<std::uint64_t> keys;
  for (std::size_t k = 0, n = 1 + random() % 40; k < n; ++k) {
    std::uint64_t key = random() % 4 == 0 ? random() : 1 + random() % 64;
    keys.push_back(key == 0 ? 1 : key);
  }
  const int length = int(random() % 120);
  SortedLookups lookups = {scannedList(random, keys, length), length, keys};
  sortIncidence(lookups.list.data(), length);
  for (int q = 0; q < 20; ++q) lookups.queries.push_back(random() % 70);
  lookups.queries.push_back(~std::uint64_t{0});
  return lookups;
}

TEST(FindRun, AgreesWithTheScanFromTheStartOnRandomLists) {
  std::mt19937_64 random(11);
  int nonEmpty = 0, empty = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const SortedLookups lookups = randomLookups(random);
    const std::vector<PolyIncidence>& list = lookups.list;
    const int length = lookups.length;
    for (std::uint64_t query : lookups.queries) {
      IncidenceRun run = findRun(list.data(), length, pointAt(query));
      LiteralRun expected = literalRun(list.data(), pointAt(query));
      ASSERT_EQ(run.start, expected.start) << "point " << query;
      ASSERT_EQ(run.end, expected.end) << "point " << query;
      (run.end > run.start ? nonEmpty : empty)++;
    }
  }
  EXPECT_GT(nonEmpty, 1000);
  EXPECT_GT(empty, 1000);
}

// A sorted list's table holds every entry's polygon at its index and each
// point once, with its run; the runs of many points at once, looked up in
// the points' sorted order, are the runs findRun gives each alone in the
// list, whatever the order asked in.
TEST(FindRuns, GivesEveryPointTheRunFindRunGivesItInTheTabulatedList) {
  std::mt19937_64 random(17);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    SortedLookups lookups = randomLookups(random);
    IncidenceTable table;
    ASSERT_TRUE(tabulateIncidence(lookups.list.data(), lookups.length, &table));
    ASSERT_EQ(table.length, lookups.length);
    for (int e = 0; e < lookups.length; ++e) ASSERT_EQ(table.polygons[e], lookups.list[std::size_t(e)].polygon) << e;
    EXPECT_EQ(table.polygons[lookups.length], nullptr);
    for (int k = 0; k < table.pointCount; ++k) {
      const IncidenceRun alone = findRun(lookups.list.data(), lookups.length, table.points[k]);
      ASSERT_EQ(table.starts[k], alone.start) << "point " << k;
      ASSERT_EQ(table.starts[k + 1], alone.end) << "point " << k << ": each run ends where the next point's starts";
    }
    EXPECT_EQ(table.starts[table.pointCount], lookups.length);
    std::shuffle(lookups.queries.begin(), lookups.queries.end(), random);
    std::vector<LWPntID> points;
    for (std::uint64_t query : lookups.queries) points.push_back(pointAt(query));
    std::vector<IncidenceRun> runs(points.size(), IncidenceRun{-1, -1});
    ASSERT_TRUE(findRuns(&table, points.data(), std::int32_t(points.size()), runs.data()));
    for (std::size_t k = 0; k < points.size(); ++k) {
      const IncidenceRun alone = findRun(lookups.list.data(), lookups.length, points[k]);
      ASSERT_EQ(runs[k].start, alone.start) << "point " << lookups.queries[k];
      ASSERT_EQ(runs[k].end, alone.end) << "point " << lookups.queries[k];
    }
    releaseIncidenceTable(&table);
    EXPECT_EQ(table.points, nullptr);
  }
}

TEST(FindRun, IsEmptyAtTheStartForAPointWithoutCorners) {
  PolyIncidence list[] = {{pointAt(2), polygonAt(1)}, {pointAt(2), polygonAt(2)}, {pointAt(9), polygonAt(1)}, {}};
  struct Case {
    std::uint64_t point;
    int start, end;
  };
  for (Case c : {Case{2, 0, 2}, Case{9, 2, 3}, Case{1, 0, 0}, Case{5, 0, 0}, Case{10, 0, 0}, Case{0, 0, 0}}) {
    IncidenceRun run = findRun(list, 3, pointAt(c.point));
    EXPECT_EQ(run.start, c.start) << c.point;
    EXPECT_EQ(run.end, c.end) << c.point;
  }
  PolyIncidence none[] = {{}};
  IncidenceRun run = findRun(none, 0, pointAt(2));
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(run.end, 0);
}

}  // namespace
