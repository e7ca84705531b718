// A bounded view of a test's vector, so that the routine under test sees the
// vector's real length and every subscript past it fails in checked builds.
#pragma once

#include <vector>

#include "core/view.h"

namespace korvex::test {

template <class T>
Vec<T> viewOf(std::vector<T>& v) {
  return Vec<T>(v.data(), static_cast<int>(v.size()));
}

template <class T>
Vec<const T> viewOf(const std::vector<T>& v) {
  return Vec<const T>(v.data(), static_cast<int>(v.size()));
}

}  // namespace korvex::test
