// Reading LWO2 and LWO3 object files into the emulated Modeler's object.
//
// The FORM's form type says the format (FileLayout::format); LWOB and other
// types are refused. Both formats share the chunks the object is read from:
// points and polygons get global indexes in file order; each PNTS and POLS is
// one list, and indexes in later chunks of its layer refer to the most recent
// list (a POLS, VMAP or VMAD whose layer has none yet may hold no index). Data
// before any LAYR forms a default layer numbered 0. A map is known by type and
// name across layers; maps come in order of first appearance. PTAG indexes of
// SURF and PART tags are checked against TAGS, other tag types kept unread;
// every chunk the object does not hold (SURF, CLIP, ENVL, BBOX, VMPA, OTAG,
// unknown IDs) is kept as bytes, and so is each nested FORM of an LWO3 file
// (SURF, CLIP, ENVL), whole. A nested form is walked to check that every
// chunk in it, nested forms too, lies inside the form that holds it; of a
// SURF form only the surface's name is read (FileLayout::surfaces, as of
// LWO2's SURF chunks). In an LWO2 file a chunk named FORM is an unknown chunk.
// Bytes after the FORM are kept; a chunk, pad byte or index that runs past
// what holds it is a FormatError, never a read beyond.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lwo/errors.h"
#include "lwo/layout.h"
#include "mesh/object.h"

namespace lwo {

// An object as read, with what it takes to write it back unchanged.
struct LoadedObject {
  mesh::Object object;
  FileLayout file;
};

// How much memory an object may take: a multiple of its file's size, and an
// allowance for the fixed costs of layers and maps. The object's tables grow
// with what the file holds (about 3 times the bytes of points, polygons and
// map values; the surfaces' names and the stack of nested forms being walked
// up to 9 times the bytes of their chunks), so a file past this asks for far
// more than it holds, and is refused as malformed. The layout's chunk table,
// counted too, holds an entry per chunk read and one per run of chunks kept
// unread between them (layout.h), reserved at its size: at most 6 times the
// file's size (48 bytes for every 8), and for a file of a FORM header and
// zeros, millions of empty chunks, a single entry.
struct ReadLimits {
  std::size_t memoryPerFileByte = 16;
  std::size_t memoryAllowance = std::size_t(256) << 20;
};

// How far a read has come, for a progress line: the bytes of the file parsed
// so far, of its size; told after each chunk, on the reading thread.
using ReadProgress = std::function<void(std::uint64_t parsed, std::uint64_t size)>;

// Throws FormatError for malformed bytes and IoError when the file cannot be
// read. The FORM header is judged on the file's first 12 bytes, before the
// rest is read: bytes that are no LWO2 or LWO3 FORM, and a stream (not a
// regular file) whose FORM is longer than defaultReadLimit, are refused on them.
LoadedObject readObject(const std::string& path, ReadLimits limits = {}, const ReadProgress& progress = {});
// The object on the process's standard input, held to the bounds of a pipe
// whatever the input is; name is what messages call it ("standard input").
LoadedObject readObjectFromStandardInput(const std::string& name, ReadLimits limits = {},
                                         const ReadProgress& progress = {});
// name is what messages call the bytes (a path, say).
LoadedObject readObjectBytes(std::vector<std::uint8_t> bytes, std::string name, ReadLimits limits = {},
                             const ReadProgress& progress = {});

// Between reading an object and writing it back, its file's bytes serve only
// the chunks the write keeps: an object read from a regular file lets them go
// (their size and a checksum kept), and takes them back from the file to
// write. Bytes from a stream, or from memory, stay where they are.
void setBytesAside(LoadedObject& loaded);
// Throws IoError (Fault::changed) when the file is not the bytes read any
// more, or cannot be read again; a no-op when nothing was set aside.
void takeBytesBack(LoadedObject& loaded);

}  // namespace lwo
