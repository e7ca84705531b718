// Room for the characters of one field or one conversion: on the stack, on
// the heap only when a field of hundreds of columns (or a precision of
// hundreds of digits) asks for more, so that the common case allocates
// nothing.
//
//   ScratchBuffer<LOCAL> buf(need);  room for at least `need` characters,
//                                    [buf.begin(), buf.end()) all usable
//
// LOCAL is the room kept on the stack. Neither copied nor moved (begin()
// may point into the object itself).
#pragma once

#include <cstddef>
#include <string>

namespace korvex::fmt {

template <std::size_t LOCAL>
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t need) {
    if (need > LOCAL) {
      heap_.resize(need);
      begin_ = heap_.data();
      size_ = need;
    }
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  char* begin() { return begin_; }
  char* end() { return begin_ + size_; }

 private:
  char local_[LOCAL];
  std::string heap_;
  char* begin_ = local_;
  std::size_t size_ = LOCAL;
};

}  // namespace korvex::fmt
