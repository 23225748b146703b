// An open-addressing table from integer keys to 32-bit slots: one flat array,
// no node per entry. The keys of vertex-map values (a point, or a point and a
// polygon) are dense integers chosen by the file, so the hash must mix them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace mesh {

template <typename Key>
class FlatIndex {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

  std::size_t size() const { return size_; }

  std::uint32_t find(Key key) const {
    if (entries_.empty()) return none;
    for (std::size_t at = start(key);; at = (at + 1) & mask()) {
      const Entry& entry = entries_[at];
      if (entry.slot == none) return none;
      if (entry.key == key) return entry.slot;
    }
  }

  // The slot of key; when it has none yet, slot becomes its slot.
  std::uint32_t insert(Key key, std::uint32_t slot) {
    if ((size_ + 1) * 2 > entries_.size()) grow();
    for (std::size_t at = start(key);; at = (at + 1) & mask()) {
      Entry& entry = entries_[at];
      if (entry.slot == none) {
        entry = {key, slot};
        ++size_;
        return slot;
      }
      if (entry.key == key) return entry.slot;
    }
  }

  // Room for count keys without growing again.
  void reserve(std::size_t count) {
    std::size_t size = entries_.empty() ? 16 : entries_.size();
    while (size < count * 2) size *= 2;
    if (size > entries_.size()) rehash(size);
  }

  void clear() {
    entries_.clear();
    size_ = 0;
  }

  std::size_t bytes() const { return entries_.capacity() * sizeof(Entry); }

 private:
  struct Entry {
    Key key;
    std::uint32_t slot = none;
  };

  std::size_t mask() const { return entries_.size() - 1; }
  std::size_t start(Key key) const {
    std::uint64_t h = std::uint64_t(key) * 0x9e3779b97f4a7c15u;
    return std::size_t(h ^ (h >> 29)) & mask();
  }
  void grow() { rehash(entries_.empty() ? 16 : entries_.size() * 2); }
  void rehash(std::size_t size) {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(size, Entry{});
    size_ = 0;
    for (const Entry& entry : old)
      if (entry.slot != none) insert(entry.key, entry.slot);
  }

  std::vector<Entry> entries_;
  std::size_t size_ = 0;
};

}  // namespace mesh
