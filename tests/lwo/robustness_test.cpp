// Damaged copies of valid files: the reader either refuses them with a
// FormatError or reads them, and then writes them back unchanged. Under the
// sanitizer build any read out of bounds fails the run.
#include <gtest/gtest.h>

#include <random>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/both_formats.h"
#include "tests/lwo/fixtures.h"

namespace {

using namespace lwotest;

enum class Check { writeBack, rewriteToo };

// Reads the bytes; what is read must write back byte for byte, and read again after every map is rewritten.
void readDamaged(const Bytes& bytes, const std::string& what, Check check) {
  lwo::LoadedObject loaded;
  try {
    loaded = lwo::readObjectBytes(bytes, "damaged.lwo");
  } catch (const lwo::FormatError&) {
    return;
  }
  ASSERT_EQ(lwo::writeObject(loaded), bytes) << what;
  if (check == Check::writeBack) return;
  for (auto& map : loaded.object.maps) map.modified = true;
  Bytes rewritten;
  try {
    rewritten = lwo::writeObject(loaded);
  } catch (const lwo::Error&) {
    return;  // an object the file form cannot take, refused as such
  }
  EXPECT_NO_THROW(lwo::readObjectBytes(rewritten, "rewritten.lwo")) << what;
}

// LWO3's varied object holds nested forms, forms within them and a pad byte in one.
class ObjectFileRobustness : public ::testing::TestWithParam<lwo::Format> {};
INSTANTIATE_TEST_SUITE_P(, ObjectFileRobustness, bothFormats, FormatName());

TEST_P(ObjectFileRobustness, RefusesEveryTruncation) {
  const Bytes whole = variedObject(GetParam()).bytes();
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_THROW(lwo::readObjectBytes(Bytes(whole.begin(), whole.begin() + long(size)), "cut.lwo"), lwo::FormatError)
        << "cut at " << size;
}

TEST_P(ObjectFileRobustness, SurvivesAnyByteChanged) {
  const Bytes whole = variedObject(GetParam()).bytes();
  for (std::size_t at = 0; at < whole.size(); ++at) {
    const std::uint8_t original = whole[at];
    for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xff), std::uint8_t(original ^ 0x01)}) {
      if (value == original) continue;
      Bytes damaged = whole;
      damaged[at] = value;
      readDamaged(damaged, "byte " + std::to_string(at) + " = " + std::to_string(value), Check::writeBack);
    }
  }
}

TEST_P(ObjectFileRobustness, SurvivesScatteredDamageAndLongIndexes) {
  std::mt19937 random(20261222);
  const Bytes varied = variedObject(GetParam()).bytes();
  for (int round = 0; round < 600; ++round) {
    Bytes damaged = varied;
    int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = std::uint8_t(random());
    if (random() % 4 == 0) damaged.resize(random() % damaged.size());
    readDamaged(damaged, "round " + std::to_string(round), Check::rewriteToo);
  }
  // The maps and polygons of the long-index object sit after its points; a
  // 0xFF turns a two-byte VX into the start of a four-byte one.
  const Bytes longIndexes = longIndexObject(GetParam()).bytes();
  for (std::size_t at = longIndexObject(GetParam()).offsetOf(2); at < longIndexes.size(); at += 7) {
    Bytes damaged = longIndexes;
    damaged[at] = 0xff;
    readDamaged(damaged, "long-index byte " + std::to_string(at), Check::writeBack);
  }
}

}  // namespace

namespace {

// A FORM header and then only zeros: millions of empty chunks of ID 0, which
// the object reads nothing from.
Bytes formOfZeros(lwo::Format format, std::size_t size) {
  Bytes bytes = FileBuilder(lwo::formatName(format)).bytes();
  bytes.resize(size, 0);
  const std::uint32_t length = std::uint32_t(size - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
  return bytes;
}

// The chunk table holds one entry per run of chunks kept unread, so that a file of zeros is read
// within a budget of its own size: 8 bytes of file once cost a 40-byte entry, twice that as the table grew.
TEST_P(ObjectFileRobustness, ReadsAFileOfZerosAsOneRunOfChunksWithinItsOwnSize) {
  const std::size_t size = 12 + 8 * 1'000'000;
  const Bytes zeros = formOfZeros(GetParam(), size);
  lwo::ReadLimits withinItsSize;
  withinItsSize.memoryPerFileByte = 1;
  withinItsSize.memoryAllowance = 1 << 16;
  const lwo::LoadedObject loaded = lwo::readObjectBytes(zeros, "zeros.lwo", withinItsSize);
  ASSERT_EQ(loaded.file.chunks.size(), 1u);
  EXPECT_EQ(loaded.file.chunks[0].kind, lwo::ChunkKind::other);
  EXPECT_EQ(loaded.file.chunks[0].extent(), size - 12);
  EXPECT_EQ(lwo::writeObject(loaded), zeros);
}

// Chunks the object reads between the runs keep their entries, and new maps their places: a
// VMAP before the POLS of its points, or without one right after the BBOX that follows the
// PNTS, whatever unknown chunks come between.
TEST_P(ObjectFileRobustness, RunsOfUnreadChunksEndAtEveryChunkReadAndAtABoundingBox) {
  for (const bool polygons : {true, false}) {
    SCOPED_TRACE(polygons ? "with polygons" : "without");
    FileBuilder f(lwo::formatName(GetParam()));
    f.chunk("LAYR", Data().u2(0).u2(0).f4(0).f4(0).f4(0).s0(""));
    f.chunk("XTRA", Data().u2(1)).chunk("YTRA", Data());
    f.chunk("PNTS", Data().f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(0).f4(1).f4(0));
    f.chunk("BBOX", Data().f4(0).f4(0).f4(0).f4(1).f4(1).f4(0));
    f.chunk("XTRA", Data()).chunk(std::string_view("\0\0\0\0", 4), Data()).chunk("XTRA", Data().u1(7));
    if (polygons) f.chunk("POLS", Data().id("FACE").u2(3).u2(0).u2(1).u2(2));
    f.chunk("ZTRA", Data());
    const lwo::LoadedObject read = lwo::readObjectBytes(f.bytes(), "runs.lwo");
    auto entries = [](const lwo::FileLayout& file) {
      std::vector<std::string> ids;
      for (const lwo::Chunk& chunk : file.chunks) ids.push_back(mesh::typeText(chunk.id));
      return ids;
    };
    using Ids = std::vector<std::string>;
    const Ids asRead = polygons ? Ids{"LAYR", "XTRA", "PNTS", "BBOX", "XTRA", "POLS", "ZTRA"}
                                : Ids{"LAYR", "XTRA", "PNTS", "BBOX", "XTRA"};
    EXPECT_EQ(entries(read.file), asRead);
    EXPECT_EQ(read.file.chunks.capacity(), read.file.chunks.size()) << "the table reserved at its size";
    EXPECT_EQ(read.file.chunks[4].offset, f.offsetOf(5));
    EXPECT_EQ(read.file.chunks[4].extent(), f.offsetOf(polygons ? 8 : 9) - f.offsetOf(5));

    lwo::LoadedObject changed = read;
    const float value = 0.5f;
    changed.object.addMap(mesh::typeCode("WGHT"), "New", 1).set(1, &value);
    const lwo::LoadedObject again = lwo::readObjectBytes(lwo::writeObject(changed), "written.lwo");
    const Ids asWritten = polygons ? Ids{"LAYR", "XTRA", "PNTS", "BBOX", "XTRA", "VMAP", "POLS", "ZTRA"}
                                   : Ids{"LAYR", "XTRA", "PNTS", "BBOX", "VMAP", "XTRA"};
    EXPECT_EQ(entries(again.file), asWritten);
  }
}

}  // namespace
