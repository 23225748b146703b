// Writing an object back to the file it was read from, changing only what
// changed, in the format it was read in: an LWO2 file stays LWO2 and an LWO3
// file LWO3, as the two encode surfaces, clips and envelopes differently and
// nothing here converts them. The chunks written are the ones both formats
// share. Every chunk keeps its bytes and its place (an LWO3 file's nested
// FORMs whole, and its OTAGs) except:
//  - the VMAP and VMAD chunks of a map marked modified: each is written from
//    the map's values in its point list (and polygon list), unless reading its
//    old bytes would give those values already, in which case they stay. A
//    chunk whose values were all removed stays as an empty chunk, so the map
//    and the surfaces that name it survive; where one list had two chunks of
//    a map, the first takes all its values and the later ones are emptied.
//  - values in a list where the map had no chunk, and maps new to the file: a
//    new VMAP goes after the other VMAPs of its point list, before its
//    polygons (with none, after its PNTS and BBOX); a new VMAD after the other
//    VMADs of its polygon list, else after its PTAGs, else after its POLS;
//    never between a VMPA and the map it belongs to. A new map without values
//    has nothing to write.
// Maps not marked modified keep their bytes whatever the object holds: the
// Modeler marks every map a kept edit wrote to. An unchanged object is its
// file's bytes again. The FORM length is counted anew; bytes after the FORM
// are kept. After a write the layout describes the old file: read the new one
// to go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lwo/file_io.h"
#include "lwo/reader.h"

namespace lwo {

// The object's file with its changed maps. Throws Error when the object holds
// what its file cannot take: points or polygons added or removed, values on
// points beyond the object, indexes beyond what a VX holds.
std::vector<std::uint8_t> writeObject(const LoadedObject& loaded);

struct WriteOptions {
  bool inPlace = false;     // allow the target to be the file the object was read from
  bool splitLinks = false;  // replace a target with other names (hard links) all the same; they keep the old bytes
};

// Prepares the replacement of path by an object to be read from source (see
// FileReplacement), before the work: source itself is refused as the target
// unless options.inPlace, and a target with other names unless options.splitLinks.
FileReplacement prepareObjectFile(const std::string& path, const std::string& source, WriteOptions options = {});

// writeObject, then target.commit. Nothing is written when either fails.
void writeObjectFile(const LoadedObject& loaded, FileReplacement& target);

// Both steps at once, over the file the object was read from only when options.inPlace.
void writeObjectFile(const LoadedObject& loaded, const std::string& path, WriteOptions options = {});

}  // namespace lwo
