// Large buffers filled once from end to end: left unset when made (a
// std::vector would set every value first, a pass over memory for
// nothing).
#ifndef ISHIKOR_CORE_MEMORY_H
#define ISHIKOR_CORE_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ishikor {

// `n` values of a plain type, left unset.
template <typename T>
class LargeBuffer {
 public:
  explicit LargeBuffer(std::size_t n) : data_(new T[n]), size_(n) {}
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_;
};

}  // namespace ishikor

#endif
