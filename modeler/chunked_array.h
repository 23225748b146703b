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
  std::size_t size() const {
    return blocks_.empty() ? 0 : (blocks_.size() - 1) * blockElements + std::size_t(end_ - blocks_.back().get());
  }
  bool empty() const { return blocks_.empty(); }

  // Millions of writes come one at a time: a push is a test, a store and a step.
  void push_back(const T& value) {
    if (end_ == blockEnd_) newBlock();
    *end_++ = value;
  }
  void append(const T* values, std::size_t count) {
    if (count != 0 && std::size_t(blockEnd_ - end_) >= count) {
      for (std::size_t k = 0; k < count; ++k) end_[k] = values[k];
      end_ += count;
      return;
    }
    appendAcross(values, count);
  }
  // The last element, in place; the array is not empty.
  T& back() { return end_[-1]; }

  const T& operator[](std::size_t index) const { return blocks_[index / blockElements][index % blockElements]; }
  // count elements from index on, into a plain array.
  void copyOut(std::size_t index, std::size_t count, T* into) const {
    for (std::size_t k = 0; k < count; ++k) into[k] = (*this)[index + k];
  }

  // The elements in order, read once from the start without a division each.
  class Reader {
   public:
    explicit Reader(const ChunkedArray& array) : array_(&array) {}
    const T& next() {
      if (at_ == blockEnd_) {
        at_ = array_->blocks_[block_++].get();
        blockEnd_ = at_ + blockElements;
      }
      return *at_++;
    }
    void copy(std::size_t count, T* into) {
      for (std::size_t k = 0; k < count; ++k) into[k] = next();
    }

   private:
    const ChunkedArray* array_;
    std::size_t block_ = 0;
    const T* at_ = nullptr;
    const T* blockEnd_ = nullptr;
  };

 private:
  void appendAcross(const T* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) push_back(values[k]);
  }
  void newBlock() {
    blocks_.emplace_back(new T[blockElements]);
    end_ = blocks_.back().get();
    blockEnd_ = end_ + blockElements;
  }

  std::vector<std::unique_ptr<T[]>> blocks_;
  T* end_ = nullptr;
  T* blockEnd_ = nullptr;
};

}  // namespace modeler
