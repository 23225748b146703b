// A growing array kept in blocks that never move, for the writes an edit
// queues: growing copies nothing and leaves at most one block's room
// unused, where a doubling vector copies what it holds and may hold twice.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace modeler {

template <typename T, std::size_t blockElements = std::size_t(1) << 16>
class ChunkedArray {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void push_back(const T& value) {
    if (size_ == blocks_.size() * blockElements) blocks_.emplace_back(new T[blockElements]);
    blocks_.back()[size_ % blockElements] = value;
    ++size_;
  }
  void append(const T* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) push_back(values[k]);
  }

  const T& operator[](std::size_t index) const { return blocks_[index / blockElements][index % blockElements]; }
  // count elements from index on, into a plain array.
  void copyOut(std::size_t index, std::size_t count, T* into) const {
    for (std::size_t k = 0; k < count; ++k) into[k] = (*this)[index + k];
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace modeler
