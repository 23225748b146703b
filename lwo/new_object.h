// Writing an object that has no file yet, laid out as the Modeler lays out
// its own files: TAGS; per layer LAYR, PNTS, BBOX, VMAPs, then per run of
// polygons of one type POLS, PTAG SURF and VMADs; then the OTAGs (LWO3), the
// CLIPs and the SURFs. The geometry and map chunks are the same in both
// formats. An LWO2 file holds its surfaces and clips as chunks of sub-chunks
// (U2 lengths); an LWO3 file as nested FORMs of chunks (U4 lengths), a SURF
// form led by a four-blank chunk of its name and source, a CLIP form by one of
// its index. Within them, a texture block is a BLOK of an IMAP header (its
// ordinal, CHAN COLR), PROJ, IMAG and VMAP; in LWO3 the BLOK, the IMAP and a
// clip's STIL are forms of their own, the IMAP and the STIL led by a
// four-blank chunk of what LWO2 puts first in their sub-chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lwo/layout.h"
#include "mesh/object.h"

namespace lwo {

// An image on a surface, placed by a UV map's values: a texture block of the
// surface that names the map, and a clip of its own that holds the image.
struct ImageTexture {
  std::uint32_t surface = 0;  // index into Surfaces::names
  std::string image;          // the image file's name
  std::string uvMap;          // the name of a TXUV map
};

struct Surfaces {
  std::vector<std::string> names;             // TAGS, and one surface each with default settings
  std::vector<std::uint32_t> polygonSurface;  // per polygon: index into names; empty: names[0] for all
  std::vector<ImageTexture> textures = {};    // clips numbered from 1 in this order
};

// An object tag (OTAG) of an LWO3 file: a type and a name, as TXUV and a UV map's.
struct ObjectTag {
  mesh::TypeCode type = 0;
  std::string name;
};

struct NewFileForm {
  Format format = Format::lwo2;
  std::vector<ObjectTag> objectTags = {};  // LWO3 only
};

// Points and polygons must be grouped by layer in layer order, so that reading
// the file back gives every point and polygon its index again; maps read back
// in order of first appearance, layer by layer. Throws Error for what the
// file cannot hold.
std::vector<std::uint8_t> writeNewObject(const mesh::Object& object, const Surfaces& surfaces = {},
                                         const NewFileForm& form = {});

}  // namespace lwo
