// Builds LWO2 and LWO3 bytes value by value for tests, independently of the
// library's own writer, so that a fault shared by reader and writer still shows.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lwotest {

using Bytes = std::vector<std::uint8_t>;

// The data of one chunk.
class Data {
 public:
  Data& u1(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Data& u2(std::uint16_t v) { return u1(std::uint8_t(v >> 8)).u1(std::uint8_t(v)); }
  Data& i2(std::int16_t v) { return u2(std::uint16_t(v)); }
  Data& u4(std::uint32_t v) { return u2(std::uint16_t(v >> 16)).u2(std::uint16_t(v)); }
  Data& f4(float v) { return u4(std::bit_cast<std::uint32_t>(v)); }
  Data& vec(float x, float y, float z) { return f4(x).f4(y).f4(z); }
  Data& id(std::string_view four) {
    for (char c : four.substr(0, 4)) u1(std::uint8_t(c));
    return *this;
  }
  // longForm writes the four-byte form even below 0xFF00, as some writers do.
  Data& vx(std::uint32_t index, bool longForm = false) {
    return index < 0xff00 && !longForm ? u2(std::uint16_t(index)) : u4(0xff000000u | index);
  }
  Data& s0(std::string_view text) {
    for (char c : text) u1(std::uint8_t(c));
    u1(0);
    if (text.size() % 2 == 0) u1(0);
    return *this;
  }
  Data& raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  Data& floats(std::initializer_list<float> values) {
    for (float v : values) f4(v);
    return *this;
  }
  // A chunk inside this one: U4 length (a nested FORM's chunks) or U2 (an LWO2 sub-chunk); a pad when odd.
  Data& chunk(std::string_view chunkId, const Data& data) {
    id(chunkId).u4(std::uint32_t(data.bytes().size())).raw(data.bytes());
    return data.bytes().size() & 1 ? u1(0) : *this;
  }
  Data& subChunk(std::string_view chunkId, const Data& data) {
    id(chunkId).u2(std::uint16_t(data.bytes().size())).raw(data.bytes());
    return data.bytes().size() & 1 ? u1(0) : *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A whole chunk: header, data, pad.
inline Bytes chunkBytes(std::string_view id, const Data& data) {
  Data chunk;
  chunk.id(id).u4(std::uint32_t(data.bytes().size())).raw(data.bytes());
  if (data.bytes().size() & 1) chunk.u1(0);
  return chunk.bytes();
}

struct ChunkSpec {
  std::string id;
  Bytes data;
};

// The data of a nested FORM chunk: its form type; its chunks follow (Data::chunk).
inline Data form(std::string_view type) { return Data().id(type); }

// A file: chunks in order inside a FORM of the given form type.
class FileBuilder {
 public:
  explicit FileBuilder(std::string_view formType = "LWO2") : formType_(formType) {}
  FileBuilder& chunk(std::string_view id, const Data& data) {
    chunks_.push_back({std::string(id), data.bytes()});
    return *this;
  }
  std::size_t chunkCount() const { return chunks_.size(); }
  // Offset of chunk i's header in bytes().
  std::size_t offsetOf(std::size_t index) const {
    std::size_t offset = 12;
    for (std::size_t i = 0; i < index; ++i) offset += 8 + chunks_[i].data.size() + (chunks_[i].data.size() & 1);
    return offset;
  }
  Bytes bytes() const { return bytes(formType_); }
  Bytes bytes(std::string_view formType) const {
    Data body;
    body.id(formType);
    for (const ChunkSpec& chunk : chunks_) {
      body.id(chunk.id).u4(std::uint32_t(chunk.data.size())).raw(chunk.data);
      if (chunk.data.size() & 1) body.u1(0);
    }
    Data file;
    file.id("FORM").u4(std::uint32_t(body.bytes().size())).raw(body.bytes());
    return file.bytes();
  }

 private:
  std::string formType_;
  std::vector<ChunkSpec> chunks_;
};

inline Data layr(std::uint16_t number, std::uint16_t flags, float px, float py, float pz, std::string_view name,
                 std::optional<std::int16_t> parent) {
  Data d;
  d.u2(number).u2(flags).vec(px, py, pz).s0(name);
  if (parent) d.i2(*parent);
  return d;
}

struct Corner3 {
  float x, y, z;
};

inline Data pnts(const std::vector<Corner3>& points) {
  Data d;
  for (const Corner3& p : points) d.vec(p.x, p.y, p.z);
  return d;
}

// One polygon: its corners (local point indexes) and the top 6 bits of its count word.
struct Poly {
  std::vector<std::uint32_t> corners;
  std::uint16_t flags = 0;
};

inline Data pols(std::string_view type, const std::vector<Poly>& polygons) {
  Data d;
  d.id(type);
  for (const Poly& p : polygons) {
    d.u2(std::uint16_t((p.flags << 10) | p.corners.size()));
    for (std::uint32_t c : p.corners) d.vx(c);
  }
  return d;
}

inline Data mapHeader(std::string_view type, std::uint16_t dimension, std::string_view name) {
  Data d;
  d.id(type).u2(dimension).s0(name);
  return d;
}

// A chunk as it stands in a file.
struct RawChunk {
  std::string id;
  std::size_t offset;
  Bytes bytes;  // header, data and pad
  friend bool operator==(const RawChunk& a, const RawChunk& b) { return a.id == b.id && a.bytes == b.bytes; }
};

// The chunks of a well-formed file, for comparing files chunk by chunk.
inline std::vector<RawChunk> splitChunks(const Bytes& file) {
  std::vector<RawChunk> chunks;
  std::size_t pos = 12;
  while (pos + 8 <= file.size()) {
    std::uint32_t length = (std::uint32_t(file[pos + 4]) << 24) | (std::uint32_t(file[pos + 5]) << 16) |
                           (std::uint32_t(file[pos + 6]) << 8) | file[pos + 7];
    std::size_t extent = 8 + std::size_t(length) + (length & 1);
    if (pos + extent > file.size()) break;
    chunks.push_back({std::string(file.begin() + long(pos), file.begin() + long(pos) + 4), pos,
                      Bytes(file.begin() + long(pos), file.begin() + long(pos + extent))});
    pos += extent;
  }
  return chunks;
}

// The map name a VMAP or VMAD chunk carries, or "" for other chunks.
inline std::string mapNameOf(const RawChunk& chunk) {
  if ((chunk.id != "VMAP" && chunk.id != "VMAD") || chunk.bytes.size() < 15) return "";
  return std::string(reinterpret_cast<const char*>(chunk.bytes.data() + 14));
}

}  // namespace lwotest
