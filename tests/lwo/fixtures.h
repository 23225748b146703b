// Objects that exercise what a reader must survive, built as bytes.
#pragma once

#include <optional>

#include "lwo/layout.h"
#include "tests/lwo/object_builder.h"

namespace lwotest {

// Chunk numbers of variedObject(), for tests that point at one chunk.
enum VariedChunk : std::size_t {
  vTags, vDefaultPnts, vDefaultPols,
  vArmLayr, vArmPnts, vArmBbox, vArmVmpa, vArmWeight, vArmUv, vArmColor, vArmPick, vArmOdd,
  vArmPols, vArmSurfTags, vArmSmoothTags, vArmUvVmad, vArmSeamVmad, vArmUnknown,
  vRootLayr, vRootPnts1, vRootWeight1, vRootPnts2, vRootWeight2, vRootPtch, vRootSubd,
  vBaseLayr, vClip, vSurf,
  vObjectTag  // LWO3 only
};

// A clip of one still image, numbered 1: LWO2's chunk of sub-chunks, or LWO3's
// nested form led by its index, the still a form of its own.
inline Data clipData(lwo::Format format, std::string_view image) {
  if (format == lwo::Format::lwo2) return Data().u4(1).subChunk("STIL", Data().s0(image));
  return form("CLIP").chunk("    ", Data().u4(1)).chunk("FORM", form("STIL").chunk("    ", Data().s0(image)));
}

// A surface with a colour and an image texture placed by the UV map uvMap
// (clip 1): LWO2's chunk of sub-chunks, or LWO3's nested form led by its name
// and source, the block and its header forms of their own, an odd-length
// chunk and its pad among them.
inline Data surfaceData(lwo::Format format, std::string_view name, std::string_view uvMap) {
  if (format == lwo::Format::lwo2) {
    Data block;
    block.subChunk("IMAP", Data().s0("\x80").subChunk("CHAN", Data().id("COLR")))
        .subChunk("IMAG", Data().vx(1))
        .subChunk("VMAP", Data().s0(uvMap));
    return Data().s0(name).s0("").subChunk("COLR", Data().vec(1, 0.5f, 0.5f).u2(0)).subChunk("BLOK", block);
  }
  Data block = form("BLOK");
  block.chunk("FORM", form("IMAP").chunk("    ", Data().s0("\x80")).chunk("CHAN", Data().id("COLR")))
      .chunk("IMAG", Data().vx(1))
      .chunk("VMAP", Data().s0(uvMap));
  return form("SURF")
      .chunk("    ", Data().s0(name).s0(""))
      .chunk("COLR", Data().vec(1, 0.5f, 0.5f).u2(0))
      .chunk("XTRA", Data().u1(1).u1(2).u1(3))
      .chunk("FORM", block);
}

// Global indexes of variedObject(): points 0-2 default layer, 3-6 "Upper Arm=left",
// 7-8 and 9-11 the two point lists of the root layer; polygons 0 default,
// 1-2 arm (2 has corner 5 twice and flag bits 3), 3 PTCH, 4 SUBD 40-gon. The
// same geometry and map chunks in both formats; the clip and the surface
// (which names "UV Map") in the format's encoding, and in LWO3 an OTAG.
inline FileBuilder variedObject(lwo::Format format = lwo::Format::lwo2) {
  const bool lwo3 = format == lwo::Format::lwo3;
  FileBuilder f(lwo::formatName(format));
  f.chunk("TAGS", Data().s0("Default").s0("Skin Surface").s0("with=equals"));
  f.chunk("PNTS", pnts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));  // before any LAYR: the default layer
  f.chunk("POLS", pols("FACE", {{{0, 1, 2}}}));
  f.chunk("LAYR", layr(3, 1, 1.5f, -2.0f, 0.25f, "Upper Arm=left", 1));  // parent comes later in the file
  f.chunk("PNTS", pnts({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}));
  f.chunk("BBOX", Data().vec(0, 0, 1).vec(1, 1, 1));
  f.chunk("VMPA", Data().u4(1).u4(0x7f));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight One").vx(0).f4(0.5f).vx(2).f4(0.0f));
  f.chunk("VMAP", mapHeader("TXUV", 2, "UV Map").vx(0).floats({0, 0}).vx(1).floats({1, 0}).vx(2).floats({1, 1})
                      .vx(3).floats({0, 1}));
  f.chunk("VMAP", mapHeader("RGB ", 3, "Color").vx(1).floats({1, 0.5f, 0.25f}));
  f.chunk("VMAP", mapHeader("PICK", 0, "Sel Set").vx(1).vx(3));
  f.chunk("VMAP", mapHeader("APSL", 2, "odd type").vx(3).floats({7, 8}));
  f.chunk("POLS", pols("FACE", {{{0, 1, 2, 3}}, {{0, 2, 2}, 0x3}}));
  f.chunk("PTAG", Data().id("SURF").vx(0).u2(1).vx(1).u2(2));
  f.chunk("PTAG", Data().id("SMGP").vx(0).u2(7).vx(1).u2(9));  // not TAGS indexes
  // Corner 2 of polygon 1 twice, so its (point, polygon) pair twice; the later value is the one read.
  f.chunk("VMAD", mapHeader("TXUV", 2, "UV Map").vx(0).vx(0).floats({0.1f, 0.1f}).vx(2).vx(1).floats({0.2f, 0.3f})
                      .vx(2).vx(1).floats({0.25f, 0.35f}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "Seam Only").vx(1).vx(0).floats({0.9f, 0.8f}));
  f.chunk("XTRA", Data().u1(1).u1(2).u1(3).u1(4).u1(5));
  f.chunk("LAYR", layr(1, 0, 0, 0, 0, "", std::nullopt));  // a root without a parent field
  f.chunk("PNTS", pnts({{5, 5, 5}, {6, 5, 5}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight One").vx(1).f4(0.75f));
  f.chunk("PNTS", pnts({{7, 7, 7}, {8, 7, 7}, {8, 8, 7}}));
  f.chunk("VMAP", mapHeader("WGHT", 1, "Weight One").vx(2).f4(1.0f));
  f.chunk("POLS", pols("PTCH", {{{0, 1, 2}}}));
  Poly ngon;
  for (std::uint32_t i = 0; i < 40; ++i) ngon.corners.push_back(i % 3);
  ngon.flags = 0x20;
  f.chunk("POLS", pols("SUBD", {ngon}));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Base", -1));
  f.chunk(lwo3 ? "FORM" : "CLIP", clipData(format, "skin.png"));
  f.chunk(lwo3 ? "FORM" : "SURF", surfaceData(format, "Skin Surface", "UV Map"));
  if (lwo3) f.chunk("OTAG", Data().id("TXUV").s0("UV Map"));
  return f;
}

inline constexpr std::uint32_t longIndexPointCount = 0xff03;

// Enough points that indexes from 0xFF00 on take the four-byte VX; one small
// index written in the four-byte form too.
inline FileBuilder longIndexObject(lwo::Format format = lwo::Format::lwo2) {
  FileBuilder f(lwo::formatName(format));
  f.chunk("LAYR", layr(0, 0, 0, 0, 0, "Many", std::nullopt));
  Data points;
  for (std::uint32_t i = 0; i < longIndexPointCount; ++i) points.vec(float(i), float(i % 7), 0);
  f.chunk("PNTS", points);
  f.chunk("VMAP", mapHeader("WGHT", 1, "far").vx(5).f4(0.5f).vx(0xff00).f4(0.25f).vx(0xff02).f4(1.0f)
                      .vx(7, true).f4(0.125f));
  f.chunk("POLS", pols("FACE", {{{0xff00, 0xff01, 0xff02}}, {{0, 1, 0xff02}}}));
  f.chunk("VMAD", mapHeader("TXUV", 2, "uv").vx(0xff01).vx(0).floats({0.5f, 0.5f}).vx(0xff02).vx(1).floats({1, 1}));
  return f;
}

}  // namespace lwotest
