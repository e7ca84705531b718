// Typed views of work-area storage with 1-based, column-major subscripts.
// A view is a pointer and its leading dimension(s); it owns nothing. All
// index arithmetic of the program lives here. Debug builds check bounds.
//
// Stages receive arrays as pointers to their first element (as the driver
// hands them the start of a region) and lay the shape they declare over them:
//
//   Mat<float> X(CONFIG, N);          // N x r configuration, X(i, a)
//   Vec<const float> d(DISP);         // d(k), k = 1 ... NTOT
//   Arr3<float> B(DIST, N, N);        // N x N x NS, B(i, j, k)
#pragma once

#include <cassert>
#include <cstddef>
#include <type_traits>

#include "format/ITEMS.h"

namespace korvex {

template <class T>
struct Vec {
  T* p = nullptr;
  Vec() = default;
  explicit Vec(T* first) : p(first) {}
  // A read-only view of the same storage, for routines that only read.
  template <class U>
    requires std::is_same_v<const U, T> && (!std::is_same_v<U, T>)
  Vec(const Vec<U>& v) : p(v.p) {}
  T& operator()(int i) const {
    assert(p != nullptr && i >= 1);
    return p[i - 1];
  }
  // The tail starting at element i, as a new array (a Fortran "A(i)" actual).
  T* at(int i) const { return p + (i - 1); }
};

template <class T>
struct Mat {
  T* p = nullptr;
  int ld = 0;  // leading dimension (rows of storage)
  Mat() = default;
  Mat(T* first, int leading) : p(first), ld(leading) {}
  // A read-only view of the same storage, for routines that only read.
  template <class U>
    requires std::is_same_v<const U, T> && (!std::is_same_v<U, T>)
  Mat(const Mat<U>& m) : p(m.p), ld(m.ld) {}
  T& operator()(int i, int j) const {
    assert(p != nullptr && i >= 1 && i <= ld && j >= 1);
    return p[(static_cast<std::ptrdiff_t>(j) - 1) * ld + (i - 1)];
  }
  T* col(int j) const { return &(*this)(1, j); }
  T* at(int i, int j) const { return &(*this)(i, j); }
};

template <class T>
struct Arr3 {
  T* p = nullptr;
  int d1 = 0, d2 = 0;
  Arr3() = default;
  Arr3(T* first, int n1, int n2) : p(first), d1(n1), d2(n2) {}
  T& operator()(int i, int j, int k) const {
    assert(p != nullptr && i >= 1 && i <= d1 && j >= 1 && j <= d2 && k >= 1);
    return p[((static_cast<std::ptrdiff_t>(k) - 1) * d2 + (j - 1)) * d1 + (i - 1)];
  }
  T* at(int i, int j, int k) const { return &(*this)(i, j, k); }
};

// The row of the ordered pair (i, j) of n points in an array that has one
// row per ordered pair, the pairs numbered row after row (j running fastest):
// the layout of the squared coordinate differences and of the targets.
inline int pairRow(int i, int j, int n) { return (i - 1) * n + j; }

// Row i, elements 1 ... n, of a column-major matrix view.
template <class T>
Strided<T> row(const Mat<T>& A, int i, int n) {
  return Strided<T>{&A(i, 1), n, A.ld};
}

}  // namespace korvex
