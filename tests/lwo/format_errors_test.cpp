#include <gtest/gtest.h>

#include <functional>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/lwo/fixtures.h"
#include "tests/lwo/scratch_folder.h"

namespace {

using namespace lwotest;

struct CorruptFile {
  std::string name;
  Bytes bytes;
  std::string message;  // what() when read as "bad.lwo"
};

std::string inChunk(const char* id, std::size_t chunkOffset, const std::string& reason, std::size_t offset) {
  return "bad.lwo: " + std::string(id) + " chunk at byte " + std::to_string(chunkOffset) + ": " + reason + " (byte " +
         std::to_string(offset) + ")";
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes withFormLength(Bytes bytes, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) bytes[4 + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

FileBuilder onePointList(lwo::Format format) {
  FileBuilder f(lwo::formatName(format));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "", std::nullopt));    // 12, data 18
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));  // 38, data 36
  return f;                                                  // next chunk at 82, its data at 90
}

// Faults of the FORM header, whatever the format.
std::vector<CorruptFile> headerFaults() {
  return {
      {"empty file", {}, "bad.lwo: empty file, not an LWO2 or LWO3 object (byte 0)"},
      {"text file", text("hello, world\n"), "bad.lwo: not an LWO2 or LWO3 object: not an IFF FORM (byte 0)"},
      {"FORM header cut", text(std::string_view("FORM\0\0", 6)),
       "bad.lwo: FORM chunk at byte 0: file ends inside the FORM header (byte 6)"},
      {"older format", FileBuilder().bytes("LWOB"),
       "bad.lwo: FORM chunk at byte 0: not an LWO2 or LWO3 object: form type LWOB, the format before layers (byte 8)"},
      {"another IFF form", FileBuilder().bytes("ILBM"),
       "bad.lwo: FORM chunk at byte 0: not an LWO2 or LWO3 object: form type ILBM (byte 8)"},
      {"form type unprintable", FileBuilder().bytes("IL\x01\xff"),
       "bad.lwo: FORM chunk at byte 0: not an LWO2 or LWO3 object: form type IL\\x01\\xFF (byte 8)"},
      {"FORM length too short", withFormLength(FileBuilder("LWO3").bytes(), 2),
       "bad.lwo: FORM chunk at byte 0: FORM length 2 leaves no room for its form type (byte 4)"},
  };
}

// Faults in the chunks both formats share, in a file of the format.
std::vector<CorruptFile> chunkFaults(lwo::Format format) {
  const FileBuilder varied = variedObject(format);
  const Bytes whole = varied.bytes();
  const std::size_t size = whole.size(), formLength = size - 8;
  const std::string truncated = "the file is truncated: its FORM length " + std::to_string(formLength) + " needs " +
                                std::to_string(size) + " bytes, the file has ";
  const std::size_t armPnts = varied.offsetOf(vArmPnts), armLayr = varied.offsetOf(vArmLayr);

  std::vector<CorruptFile> cases = {
      {"cut inside a chunk", cut(whole, armPnts + 20),
       inChunk("PNTS", armPnts, "length 48 runs past the end of the file; " + truncated + std::to_string(armPnts + 20),
               armPnts + 4)},
      {"cut between chunks", cut(whole, armLayr),
       "bad.lwo: FORM chunk at byte 0: " + truncated + std::to_string(armLayr) + " (byte " + std::to_string(armLayr) +
           ")"},
      {"cut inside a chunk header", cut(whole, armLayr + 5),
       inChunk("LAYR", armLayr, "chunk header cut off: " + truncated + std::to_string(armLayr + 5), armLayr + 5)},
  };

  FileBuilder eight(lwo::formatName(format));
  eight.chunk("XTRA", Data().u4(1).u4(2));
  cases.push_back({"chunk past the FORM", withFormLength(eight.bytes(), 16),
                   inChunk("XTRA", 12, "length 8 runs past the end of the FORM (4 bytes left)", 16)});
  Bytes extraHeader = withFormLength(eight.bytes(), 24);
  extraHeader.insert(extraHeader.end(), {'A', 'B', 'C', 'D'});
  cases.push_back(
      {"header past the FORM", extraHeader, inChunk("ABCD", 28, "chunk header cut off by the end of the FORM", 32)});
  FileBuilder odd(lwo::formatName(format));
  odd.chunk("XTRA", Data().u1(1).u1(2).u1(3).u1(4).u1(5));
  cases.push_back({"pad byte missing", withFormLength(cut(odd.bytes(), 25), 17),
                   inChunk("XTRA", 12, "pad byte after the odd length missing at the end of the FORM", 25)});

  auto withChunk = [](FileBuilder base, const char* id, const Data& data) { return base.chunk(id, data).bytes(); };
  FileBuilder noPoints(lwo::formatName(format));
  noPoints.chunk("PNTS", Data().raw(Bytes(13, 0)));
  cases.push_back({"PNTS length", noPoints.bytes(), inChunk("PNTS", 12, "length 13 is not a multiple of 12", 16)});
  cases.push_back({"corner beyond the points", withChunk(onePointList(format), "POLS", pols("FACE", {{{0, 1, 3}}})),
                   inChunk("POLS", 82, "point index 3 is out of range: the current PNTS has 3 points", 100)});
  FileBuilder early(lwo::formatName(format));
  early.chunk("POLS", pols("FACE", {{{0, 1, 2}}}));
  cases.push_back({"POLS before any PNTS", early.bytes(),
                   inChunk("POLS", 12, "point index 0 refers to no points: no PNTS before it in its layer", 26)});
  FileBuilder nextLayer = onePointList(format);
  nextLayer.chunk("LAYR", layr(1, 0, 0, 0, 0, "", std::nullopt));
  cases.push_back({"POLS of another layer's points", withChunk(nextLayer, "POLS", pols("FACE", {{{0, 1, 2}}})),
                   inChunk("POLS", 108, "point index 0 refers to no points: no PNTS before it in its layer", 122)});
  cases.push_back({"VX cut", withChunk(onePointList(format), "POLS", Data().id("FACE").u2(3).vx(0).vx(1).u1(0)),
                   inChunk("POLS", 82, "polygon corner cut off by the end of the chunk", 100)});
  cases.push_back({"four-byte VX cut", withChunk(onePointList(format), "POLS", Data().id("FACE").u2(1).u1(0xff).u1(0)),
                   inChunk("POLS", 82, "polygon corner cut off by the end of the chunk", 96)});
  cases.push_back({"corner count cut", withChunk(onePointList(format), "POLS", Data().id("FACE").u1(0)),
                   inChunk("POLS", 82, "polygon corner count cut off by the end of the chunk", 94)});

  FileBuilder tagged = onePointList(format);
  tagged.chunk("POLS", pols("FACE", {{{0, 1, 2}}}));  // 82, data 12: next chunk at 102, data 110
  cases.push_back({"PTAG polygon beyond", withChunk(tagged, "PTAG", Data().id("SURF").vx(1).u2(0)),
                   inChunk("PTAG", 102, "polygon index 1 is out of range: the current POLS has 1 polygon", 114)});
  cases.push_back({"PTAG tag beyond", withChunk(tagged, "PTAG", Data().id("SURF").vx(0).u2(0)),
                   inChunk("PTAG", 102, "tag index 0 is out of range: TAGS holds 0 tags", 116)});
  cases.push_back({"PTAG before any POLS", withChunk(onePointList(format), "PTAG", Data().id("PART").vx(0).u2(0)),
                   inChunk("PTAG", 82, "polygon index 0 refers to no polygons: no POLS before it in its layer", 94)});
  cases.push_back({"VMAP point beyond", withChunk(onePointList(format), "VMAP", mapHeader("WGHT", 1, "w").vx(3).f4(1)),
                   inChunk("VMAP", 82, "point index 3 is out of range: the current PNTS has 3 points", 98)});
  cases.push_back({"VMAP value cut", withChunk(onePointList(format), "VMAP", mapHeader("TXUV", 2, "uv").vx(0).f4(1)),
                   inChunk("VMAP", 82, "map value cut off by the end of the chunk", 102)});
  cases.push_back({"map name without NUL",
                   withChunk(onePointList(format), "VMAP", Data().id("WGHT").u2(1).u1('a').u1('b').u1('c')),
                   inChunk("VMAP", 82, "map name has no terminating NUL before the end of the chunk", 96)});
  cases.push_back({"VMAD polygon beyond",
                   withChunk(tagged, "VMAD", mapHeader("TXUV", 2, "uv").vx(0).vx(1).floats({0, 0})),
                   inChunk("VMAD", 102, "polygon index 1 is out of range: the current POLS has 1 polygon", 122)});
  FileBuilder twoDimensions = tagged;
  twoDimensions.chunk("VMAP", mapHeader("TXUV", 2, "uv"));  // 102, data 10: next at 120, data 128
  cases.push_back({"VMAD dimension differs", withChunk(twoDimensions, "VMAD", mapHeader("TXUV", 3, "uv")),
                   inChunk("VMAD", 120, "dimension 3 differs from dimension 2 of the map's earlier chunks", 132)});
  FileBuilder shortLayer(lwo::formatName(format));
  shortLayer.chunk("LAYR", Data().u2(0).u2(0).u4(0).u2(0));
  cases.push_back(
      {"LAYR cut", shortLayer.bytes(), inChunk("LAYR", 12, "layer pivot cut off by the end of the chunk", 24)});
  FileBuilder tags(lwo::formatName(format));
  tags.chunk("TAGS", Data().u1('a').u1('b').u1('c'));
  cases.push_back({"tag without NUL", tags.bytes(),
                   inChunk("TAGS", 12, "tag has no terminating NUL before the end of the chunk", 20)});
  for (CorruptFile& bad : cases) bad.name = std::string(lwo::formatName(format)) + ": " + bad.name;
  return cases;
}

// A file of one nested SURF form at byte 12 (its data at 20): its type, a
// four-blank chunk of its name at 24, then more at 34.
Bytes surfaceForm(const Data& more) {
  FileBuilder f("LWO3");
  f.chunk("FORM", form("SURF").chunk("    ", Data().s0("S")).raw(more.bytes()));
  return f.bytes();
}

// Faults of nested forms, which LWO3 files alone hold.
std::vector<CorruptFile> nestedFormFaults() {
  const FileBuilder varied = variedObject(lwo::Format::lwo3);
  const Bytes whole = varied.bytes();
  const std::size_t surface = varied.offsetOf(vSurf), length = varied.offsetOf(vSurf + 1) - surface - 8;
  // A block form at 34 (data at 42) that holds an image map form at 46.
  const Data blockHeader = Data().id("FORM").u4(20).id("BLOK");
  return {
      {"cut inside a nested form", cut(whole, surface + 30),
       inChunk("FORM", surface,
               "length " + std::to_string(length) + " runs past the end of the file; the file is truncated: its FORM "
               "length " + std::to_string(whole.size() - 8) + " needs " + std::to_string(whole.size()) +
                   " bytes, the file has " + std::to_string(surface + 30),
               surface + 4)},
      {"chunk past its form", surfaceForm(Data().id("COLR").u4(20).raw(Bytes(14, 0))),
       inChunk("COLR", 34, "length 20 runs past the end of the SURF form at byte 12 (14 bytes left)", 38)},
      {"form past its form", surfaceForm(Data().id("FORM").u4(30).id("BLOK").raw(Bytes(10, 0))),
       inChunk("FORM", 34, "length 30 runs past the end of the SURF form at byte 12 (14 bytes left)", 38)},
      {"form past its form within", surfaceForm(Data(blockHeader).id("FORM").u4(9).id("IMAP").raw(Bytes(4, 0))),
       inChunk("FORM", 46, "length 9 runs past the end of the BLOK form at byte 34 (8 bytes left)", 50)},
      {"chunk header cut by its form's end", surfaceForm(Data().id("COLR").u1(0)),
       inChunk("COLR", 34, "chunk header cut off by the end of the SURF form at byte 12", 39)},
      {"chunk ID cut by its form's end", surfaceForm(Data().u1('C').u1('O')),
       inChunk("FORM", 12, "chunk header cut off by the end of the SURF form at byte 12", 36)},
      {"pad byte missing in a form", surfaceForm(Data().id("XTRA").u4(3).raw({1, 2, 3})),
       inChunk("XTRA", 34, "pad byte after the odd length missing at the end of the SURF form at byte 12", 45)},
      {"form within without its type", surfaceForm(Data().id("FORM").u4(2).u2(0)),
       inChunk("FORM", 34, "FORM length 2 leaves no room for its form type", 38)},
      {"form without its type", [] {
         FileBuilder f("LWO3");
         return f.chunk("FORM", Data().u2(0)).bytes();
       }(),
       inChunk("FORM", 12, "FORM length 2 leaves no room for its form type", 16)},
  };
}

std::vector<CorruptFile> corruptFiles() {
  std::vector<CorruptFile> cases = headerFaults();
  for (lwo::Format format : {lwo::Format::lwo2, lwo::Format::lwo3})
    for (CorruptFile& bad : chunkFaults(format)) cases.push_back(std::move(bad));
  for (CorruptFile& bad : nestedFormFaults()) cases.push_back(std::move(bad));
  return cases;
}

TEST(ObjectFileErrors, NameTheFileTheChunkAndTheByte) {
  for (const CorruptFile& bad : corruptFiles()) {
    try {
      lwo::readObjectBytes(bad.bytes, "bad.lwo");
      ADD_FAILURE() << bad.name << ": read without error";
    } catch (const lwo::FormatError& error) {
      EXPECT_EQ(error.what(), bad.message) << bad.name;
      EXPECT_EQ(error.file(), "bad.lwo");
    }
  }
}

TEST(ObjectFileErrors, LeaveNothingWritten) {
  for (const CorruptFile& bad : corruptFiles()) {
    ScratchFolder folder;
    const std::string input = folder.put("in.lwo", bad.bytes);
    try {
      lwo::writeObjectFile(lwo::readObject(input), folder.file("out.lwo"));
      ADD_FAILURE() << bad.name << ": converted without error";
    } catch (const lwo::FormatError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(input + ": ", 0), 0u) << bad.name << ": " << error.what();
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"in.lwo"}) << bad.name;
    EXPECT_EQ(folder.get("in.lwo"), bad.bytes) << bad.name;
  }
}

// Storage follows what a file holds: a wide map over many points costs
// nothing until it has values, and one value on a far point costs one value.
TEST(ObjectMemory, FollowsTheValuesNotTheIndexesTheyName) {
  FileBuilder wide;
  wide.chunk("PNTS", pnts(std::vector<Corner3>(70000)));
  wide.chunk("VMAP", mapHeader("XXXX", 0xffff, "wide"));
  Data far = mapHeader("XXXX", 1024, "far");
  far.vx(69999);
  for (int d = 0; d < 1024; ++d) far.f4(float(d));
  wide.chunk("VMAP", far);
  const Bytes bytes = wide.bytes();
  lwo::LoadedObject loaded = lwo::readObjectBytes(bytes, "wide.lwo");
  EXPECT_LT(loaded.object.bytes(), 4 * bytes.size());
  EXPECT_EQ(loaded.object.maps[1].pointValueCount(), 1u);
  float values[1024];
  ASSERT_TRUE(loaded.object.maps[1].get(69999, values));
  EXPECT_EQ(values[1023], 1023.0f);
  EXPECT_EQ(lwo::writeObject(loaded), bytes);
}

TEST(ObjectMemory, AnObjectPastItsLimitIsRefusedNamingTheLimit) {
  for (lwo::Format format : {lwo::Format::lwo2, lwo::Format::lwo3}) {
    const Bytes bytes = onePointList(format).bytes();
    try {
      lwo::readObjectBytes(bytes, "bad.lwo", lwo::ReadLimits{1, 0});
      ADD_FAILURE() << lwo::formatName(format) << ": read past its limit";
    } catch (const lwo::FormatError& error) {
      EXPECT_NE(std::string(error.what()).find("times the file's size"), std::string::npos) << error.what();
      EXPECT_EQ(error.file(), "bad.lwo");
    }
    EXPECT_NO_THROW(lwo::readObjectBytes(bytes, "bad.lwo"));
  }
}

// An LWO3 file of one form in a form in a form ..., depth deep.
Bytes nestedForms(std::size_t depth) {
  Data file;
  file.id("FORM").u4(std::uint32_t(4 + 12 * depth)).id("LWO3");
  for (std::size_t level = 0; level < depth; ++level)
    file.id("FORM").u4(std::uint32_t(4 + 12 * (depth - 1 - level))).id("ENVL");
  return file.bytes();
}

// Walked without recursion, so a hostile depth costs no stack; what the walk
// holds counts against the memory limit as the object's tables do.
TEST(ObjectMemory, NestedFormsOfAnyDepthAreWalkedWithinTheLimit) {
  const Bytes deep = nestedForms(300000);
  lwo::LoadedObject loaded = lwo::readObjectBytes(deep, "deep.lwo");
  EXPECT_EQ(loaded.file.chunks.size(), 1u);
  EXPECT_EQ(lwo::writeObject(loaded), deep);
  EXPECT_THROW(lwo::readObjectBytes(deep, "deep.lwo", lwo::ReadLimits{1, 0}), lwo::FormatError)
      << "the open forms take more than the file's size";
}

TEST(ObjectFileErrors, NameAFileThatCannotBeRead) {
  ScratchFolder folder;
  const std::string missing = folder.file("missing.lwo");
  try {
    lwo::readObject(missing);
    ADD_FAILURE() << "read a missing file";
  } catch (const lwo::IoError& error) {
    EXPECT_EQ(error.path(), missing);
    EXPECT_EQ(std::string(error.what()).rfind(missing + ": cannot open: ", 0), 0u) << error.what();
  }
  EXPECT_THROW(lwo::readObject(folder.file("")), lwo::IoError) << "a folder";
}

}  // namespace
