// The polygon table's cells against a literal list of polygons: corners in
// place for one to four, elsewhere for none, more, or a corner number the
// cells keep as a mark; random additions, renumbering in place, moves to
// another layer and truncation.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mesh/object.h"

namespace {

using mesh::Polygon;
using mesh::PolygonTable;

// Compares through the table's public reading side. A fatal check leaves only this helper, not the
// test that called it, so a caller that should stop has to look for failures itself.
void expectSame(const PolygonTable& table, const std::vector<Polygon>& literal) {
  ASSERT_EQ(table.size(), literal.size());
  std::size_t corners = 0;
  for (std::size_t q = 0; q < literal.size(); ++q) {
    SCOPED_TRACE("polygon " + std::to_string(q));
    const PolygonTable::View view = table[q];
    EXPECT_EQ(std::vector<std::uint32_t>(view.corners.begin(), view.corners.end()), literal[q].corners);
    EXPECT_EQ(view.type, literal[q].type);
    EXPECT_EQ(view.flags, literal[q].flags);
    EXPECT_EQ(view.layer, literal[q].layer);
    corners += literal[q].corners.size();
  }
  // The total is compared as well, since additions and truncations must keep it in step with the
  // polygons.
  EXPECT_EQ(table.cornerCount(), corners);
}

TEST(PolygonTableStorage, EveryCornerCountAndCornerNumberReadsBackAsAdded) {
  // The lists run through the lengths around the limit of four, then put UINT32_MAX last in lists
  // of one, two and four corners. Its neighbour UINT32_MAX - 1 and a list of 1023 corners follow.
  const std::vector<std::vector<std::uint32_t>> cases = {
      {},           {7},          {7, 8},          {7, 8, 9},        {7, 8, 9, 10}, {7, 8, 9, 10, 11},
      {UINT32_MAX}, {1, UINT32_MAX}, {1, 2, 3, UINT32_MAX}, {UINT32_MAX - 1, 0, UINT32_MAX - 1, 0},
      std::vector<std::uint32_t>(1023, 5),
  };
  PolygonTable table;
  std::vector<Polygon> literal;
  for (const std::vector<std::uint32_t>& corners : cases) {
    literal.push_back({mesh::typeCode("FACE"), 0x400, 0, corners});
    table.add(literal.back());
  }
  // Compared only once the table is full, so an addition that damages an earlier polygon is
  // noticed too.
  expectSame(table, literal);
}

TEST(PolygonTableStorage, RandomTablesMatchAPlainListOfPolygons) {
  // A fixed seed gives the same sequence on each run, so a failing trial can be repeated by its
  // number.
  std::mt19937 random(23);
  // Gives a number from 0 to n - 1. n must not be zero, so the picks from the list below are
  // guarded against an empty one.
  auto below = [&](std::size_t n) { return std::uint32_t(random() % n); };
  for (int trial = 0; trial < 200; ++trial) {
    PolygonTable table;
    std::vector<Polygon> literal;
    for (int step = 0; step < 120; ++step) {
      // Of twenty values fourteen add a polygon and two each renumber, move and truncate. On an
      // empty list the last three do nothing.
      const std::uint32_t action = below(20);
      if (action < 14) {
        // Mostly triangles and quads, as modelled meshes are; now and then a mark-like corner.
        static const std::size_t counts[] = {3, 4, 4, 4, 3, 0, 1, 2, 5, 6, 9};
        Polygon polygon;
        polygon.type = below(4) == 0 ? mesh::typeCode("SUBD") : mesh::typeCode("FACE");
        // Fills the upper six of the sixteen bits; the largest value, 63 shifted by 10, is 64512
        // and still fits.
        polygon.flags = std::uint16_t(below(64) << 10);
        polygon.layer = below(3);
        for (std::size_t c = counts[below(std::size(counts))]; c > 0; --c)
          polygon.corners.push_back(below(40) == 0 ? UINT32_MAX : below(1000));
        literal.push_back(polygon);
        EXPECT_EQ(table.add(polygon), literal.size() - 1);
      } else if (action < 16 && !literal.empty()) {
        const std::size_t q = below(literal.size());
        std::span<std::uint32_t> corners = table.corners(q);
        // The sum is written to both sides at once. A corner of UINT32_MAX wraps around to 999, so
        // a mark-like number turns into an ordinary one in place.
        for (std::size_t c = 0; c < corners.size(); ++c) corners[c] = literal[q].corners[c] = corners[c] + 1000;
      } else if (action < 18 && !literal.empty()) {
        const std::size_t q = below(literal.size());
        literal[q].layer = below(3);
        table.setLayer(q, literal[q].layer);
      } else if (!literal.empty()) {
        // The one added lets the draw reach the full size, so both emptying the table and cutting
        // nothing off occur.
        const std::size_t keep = below(literal.size() + 1);
        literal.resize(keep);
        table.truncate(keep);
      }
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSame(table, literal);
  }
}

// Polygons laid out at once and their corners written afterwards in place,
// as a builder fills them from several threads, between ones added one by
// one: the same table as adding each.
TEST(PolygonTableStorage, BlankPolygonsWrittenInPlaceReadAsAdded) {
  std::mt19937 random(29);
  auto below = [&](std::size_t n) { return std::uint32_t(random() % n); };
  for (int trial = 0; trial < 100; ++trial) {
    PolygonTable table;
    std::vector<Polygon> literal;
    for (int step = 0; step < 12; ++step) {
      static const std::size_t counts[] = {3, 4, 4, 0, 1, 2, 5, 9};
      const std::uint32_t layer = below(3);
      // From none to five polygons, so an empty batch is tried as well. They share one layer
      // because appendBlank takes a single layer for the batch.
      std::vector<Polygon> added(below(6));
      for (Polygon& polygon : added) {
        polygon.type = below(3) == 0 ? mesh::typeCode("SUBD") : mesh::typeCode("FACE");
        polygon.flags = std::uint16_t(below(64) << 10);
        polygon.layer = layer;
        for (std::size_t c = counts[below(std::size(counts))]; c > 0; --c) polygon.corners.push_back(below(1000));
      }
      if (below(2) == 0) {
        for (const Polygon& polygon : added) table.add(polygon);
      } else {
        std::vector<mesh::TypeCode> types;
        std::vector<std::uint16_t> flags;
        std::vector<std::uint32_t> cornerCounts;
        for (const Polygon& polygon : added) {
          types.push_back(polygon.type);
          flags.push_back(polygon.flags);
          cornerCounts.push_back(std::uint32_t(polygon.corners.size()));
        }
        // The three lists run in parallel, one entry per polygon, and the answer is the index of
        // the first new one; polygon k of the batch is then first + k.
        const std::uint32_t first = table.appendBlank(layer, types, flags, cornerCounts);
        ASSERT_EQ(first, literal.size());
        // Runs from the last polygon to the first, for three of them 2, 1, 0, and not at all for
        // an empty batch.
        for (std::size_t k = added.size(); k-- > 0;) {  // in any order
          const std::span<std::uint32_t> corners = table.corners(first + k);
          // Checked before the copy, which would otherwise write past a span that is too short.
          ASSERT_EQ(corners.size(), added[k].corners.size());
          std::copy(added[k].corners.begin(), added[k].corners.end(), corners.begin());
        }
      }
      literal.insert(literal.end(), added.begin(), added.end());
      // Cuts the table now and then, so that later batches are also laid out behind a shortened
      // one.
      if (below(8) == 0) {
        const std::size_t keep = below(literal.size() + 1);
        literal.resize(keep);
        table.truncate(keep);
      }
    }
    expectSame(table, literal);
    // Ends at the first failing trial, since the later ones would only add to the output.
    if (HasFailure()) return;
  }
}

}  // namespace
