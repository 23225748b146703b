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
