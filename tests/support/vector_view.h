// Bounded views of a test's contiguous storage (std::vector, std::array), so
// that the routine under test sees the storage's real extents and every
// subscript past them fails in checked builds. A const container gives a
// read-only view.
#pragma once

#include <iterator>
#include <type_traits>

#include "core/view.h"

namespace korvex::test {

template <class C>
using ElementOf = std::remove_reference_t<decltype(*std::data(std::declval<C&>()))>;

template <class C>
Vec<ElementOf<C>> viewOf(C& c) {
  return Vec<ElementOf<C>>(std::data(c), static_cast<int>(std::size(c)));
}

// The storage seen as a matrix of leading dimension ld, as many whole
// columns as it holds.
template <class C>
Mat<ElementOf<C>> matOf(C& c, int ld) {
  return Mat<ElementOf<C>>(std::data(c), ld, static_cast<int>(std::size(c)) / ld);
}

// The storage seen as an n1 x n2 x n3 array, as many whole n1 x n2 slices
// as it holds.
template <class C>
Arr3<ElementOf<C>> arr3Of(C& c, int n1, int n2) {
  return Arr3<ElementOf<C>>(std::data(c), n1, n2, static_cast<int>(std::size(c)) / (n1 * n2));
}

}  // namespace korvex::test
