// The object file library on untrusted bytes, LWO2 and LWO3 (the seeds hold
// both, LWO3 ones with nested forms). An input the reader takes must
//  1. write back unchanged as the same bytes, also with every map marked
//     modified but no value changed (unless a map's values are split over
//     chunks of one list, which the writer joins);
//  2. after some map values change (chosen by ChoiceStream), either write a
//     file that reads back as the same object, in the same format, and keeps
//     the old chunks as lwo/writer.h says, or be refused with lwo::Error
//     exactly when the file cannot hold it (write_expectations.h).
// An input the reader refuses must be refused with lwo::FormatError.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lwo/reader.h"
#include "lwo/writer.h"
#include "tests/fuzz/choice_stream.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/object_comparison.h"
#include "tests/fuzz/write_expectations.h"

namespace {

using fuzzing::ChoiceStream;
using fuzzing::fail;
using mesh::typeCode;
using mesh::VertexMap;

void expectSameBytes(const std::vector<std::uint8_t>& written, const std::vector<std::uint8_t>& read,
                     const char* what) {
  if (written == read) return;
  std::size_t at = 0;
  while (at < written.size() && at < read.size() && written[at] == read[at]) ++at;
  fail(std::string(what) + ": the written bytes differ from the file's from byte " + std::to_string(at) + " (" +
       std::to_string(written.size()) + " bytes written, " + std::to_string(read.size()) + " read)");
}

void rewriteUnchanged(lwo::LoadedObject& loaded, const char* what) {
  expectSameBytes(lwo::writeObject(loaded), loaded.file.bytes, what);
  if (!fuzzing::rewritesAsRead(loaded.file)) return;
  for (VertexMap& map : loaded.object.maps) map.modified = true;
  expectSameBytes(lwo::writeObject(loaded), loaded.file.bytes, what);
  for (VertexMap& map : loaded.object.maps) map.modified = false;
}

// An existing map, or one of a type and name the file may or may not have.
VertexMap& chooseMap(mesh::Object& object, ChoiceStream& choices) {
  if (!object.maps.empty() && !choices.oneIn(4)) return object.maps[choices.below(std::uint32_t(object.maps.size()))];
  struct Kind {
    mesh::TypeCode type;
    int dimension;
  };
  static const std::vector<Kind> kinds = {
      {typeCode("WGHT"), 1}, {typeCode("MNVW"), 1}, {typeCode("PICK"), 0}, {typeCode("TXUV"), 2},
      {typeCode("MORF"), 3}, {typeCode("SPOT"), 3}, {typeCode("RGB "), 3}, {typeCode("RGBA"), 4},
      {typeCode("APSL"), 2}, {0x00ff7f20u, 5}, {typeCode("NORM"), 0x10000}};
  static const std::vector<std::string> names = {
      "", "Weight", "New Map", "with=equals", "odd", std::string("with\0NUL", 8), "a rather long map name"};
  Kind kind = choices.pick(kinds);
  std::string name = choices.pick(names);
  if (!object.maps.empty() && choices.oneIn(3))
    name = object.maps[choices.below(std::uint32_t(object.maps.size()))].name();
  if (VertexMap* found = object.findMap(kind.type, name)) return *found;
  // A wide map on many points would be the map storage's size limit, not the writer's.
  if (kind.dimension > 0xffff && object.points.size() > 64) kind.dimension = 1;
  return object.addMap(kind.type, name, kind.dimension);
}

// Mostly a point of the object; now and then one beyond it.
std::uint32_t choosePoint(const mesh::Object& object, ChoiceStream& choices) {
  const auto count = std::uint32_t(object.points.size());
  if (count == 0 || choices.oneIn(16)) return count + choices.below(3);
  return choices.below(count);
}

// A polygon and, mostly, one of its corners.
std::pair<std::uint32_t, std::uint32_t> choosePolygonCorner(const mesh::Object& object, ChoiceStream& choices) {
  const auto count = std::uint32_t(object.polygons.size());
  if (count == 0 || choices.oneIn(16)) return {choosePoint(object, choices), count + choices.below(2)};
  const std::uint32_t polygon = choices.below(count);
  const std::span<const std::uint32_t> corners = object.polygons.corners(polygon);
  if (corners.empty() || choices.oneIn(8)) return {choosePoint(object, choices), polygon};
  return {corners[choices.below(std::uint32_t(corners.size()))], polygon};
}

void changeMaps(mesh::Object& object, ChoiceStream& choices) {
  const std::uint32_t changes = 1 + choices.below(8);
  for (std::uint32_t i = 0; i < changes; ++i) {
    VertexMap& map = chooseMap(object, choices);
    std::vector<float> values(std::size_t(map.dimension()));
    for (float& v : values) v = choices.value();
    switch (choices.below(6)) {
      case 0:
      case 1: map.set(choosePoint(object, choices), values.data()); break;
      case 2: map.remove(choosePoint(object, choices)); break;
      case 3: {
        auto [point, polygon] = choosePolygonCorner(object, choices);
        map.setOnPolygon(point, polygon, values.data());
        break;
      }
      case 4: {
        auto [point, polygon] = choosePolygonCorner(object, choices);
        map.removeOnPolygon(point, polygon);
        break;
      }
      case 5: break;  // marked as written, values as they were
    }
    map.modified = true;
  }
  // Geometry is not the writer's to change; it must say so.
  if (choices.oneIn(64)) object.points.push_back({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  lwo::LoadedObject loaded;
  try {
    loaded = lwo::readObjectBytes(std::vector<std::uint8_t>(input.begin(), input.end()), "input");
  } catch (const lwo::FormatError&) {
    return 0;
  }
  rewriteUnchanged(loaded, "unchanged object");

  ChoiceStream choices(fuzzing::bytesAfterForm(input, loaded.file.formEnd), input);
  changeMaps(loaded.object, choices);
  const std::optional<std::string> unwritable = fuzzing::whyUnwritable(loaded);
  std::vector<std::uint8_t> written;
  try {
    written = lwo::writeObject(loaded);
  } catch (const lwo::Error& refusal) {
    if (!unwritable) fail(std::string("the writer refused an object a file can hold: ") + refusal.what());
    return 0;
  }
  if (unwritable) fail("the writer wrote an object a file cannot hold: " + *unwritable);

  lwo::LoadedObject readBack;
  try {
    readBack = lwo::readObjectBytes(written, "written");
  } catch (const lwo::FormatError& error) {
    fail(std::string("the written file does not read: ") + error.what());
  }
  if (auto difference = fuzzing::firstDifference(loaded.object, readBack.object))
    fail("the written file reads back otherwise: " + *difference);
  if (auto broken = fuzzing::brokenKeep(loaded, readBack.file)) fail("the writer did not keep the file: " + *broken);
  rewriteUnchanged(readBack, "written object");
  return 0;
}
