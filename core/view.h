// Typed views of work-area storage with 1-based, column-major subscripts.
// A view is a pointer, its extents and the room of the storage behind it; it
// owns nothing. All index arithmetic of the program lives here. Debug and
// sanitizer builds check every subscript against every extent, and every
// reshaped view against the room it was cut from.
//
//   Mat<float> X = R.CONFIG;            // N x MDIM configuration, X(i, a)
//   Vec<const float> d = R.DISP;        // d(k), k = 1 ... NTOT
//   Arr3<float> B = R.DIST;             // N x N x NS, B(i, j, k)
//   Mat<float> G = R.WMAT.mat(NS, NS);  // the same storage seen as NS x NS
//
// A region may be used as work space of another shape than its own (the
// scalar-product matrix WMAT serves as an NS x NS product matrix, as sort
// keys, ...): `mat`, `arr3` and `reshaped` lay a new shape over the same
// room and check that it fits.
#pragma once

#include <cassert>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "format/items.h"

namespace korvex {

namespace view_detail {
// n1 * n2 (* n3) elements; a product past the int range (which no work area
// holds) saturates, so that it never fits a room and fails the check.
inline int product(long long a, long long b, long long c = 1) {
  const long long n = a * b * c;
  return n >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}
template <class T, class U>
concept AddsConst = std::is_same_v<const U, T> &&(!std::is_same_v<U, T>);
}  // namespace view_detail

template <class T>
struct Mat;
template <class T>
struct Arr3;

template <class T>
struct Vec {
  T* p = nullptr;
  int n = 0;  // length

  Vec() = default;
  Vec(T* first, int length) : p(first), n(length) {}
  // A read-only view of the same storage, for routines that only read.
  template <class U>
  requires view_detail::AddsConst<T, U> Vec(const Vec<U>& v) : p(v.p), n(v.n) {}

  int size() const { return n; }
  T& operator()(int i) const {
    assert(p != nullptr && i >= 1 && i <= n);
    return p[i - 1];
  }
  // The address of element i, as the start of an array handed on; i = n + 1
  // is the (empty) end.
  T* at(int i) const {
    assert(p != nullptr && i >= 1 && i - 1 <= n);
    return p + (i - 1);
  }
  // Elements first ... first + length - 1 as a view of their own.
  Vec sub(int first, int length) const {
    assert(first >= 1 && length >= 0 && first - 1 <= n && length <= n - (first - 1));
    return Vec(p + (first - 1), length);
  }
  // The storage seen as a rows x cols matrix (leading dimension rows).
  Mat<T> mat(int rows, int cols) const;
  // The storage seen as an n1 x n2 x n3 array.
  Arr3<T> arr3(int n1, int n2, int n3) const;
};

template <class T>
struct Mat {
  T* p = nullptr;
  int ld = 0;    // leading dimension (rows of storage)
  int nc = 0;    // columns
  int room = 0;  // elements of storage behind p (>= ld * nc)

  Mat() = default;
  Mat(T* first, int leading, int cols) : Mat(first, leading, cols, view_detail::product(leading, cols)) {}
  Mat(T* first, int leading, int cols, int roomBehind) : p(first), ld(leading), nc(cols), room(roomBehind) {
    assert(leading >= 0 && cols >= 0 && roomBehind >= view_detail::product(leading, cols));
  }
  template <class U>
  requires view_detail::AddsConst<T, U> Mat(const Mat<U>& m) : p(m.p), ld(m.ld), nc(m.nc), room(m.room) {}

  T& operator()(int i, int j) const {
    assert(p != nullptr && i >= 1 && i <= ld && j >= 1 && j <= nc);
    return p[(static_cast<std::ptrdiff_t>(j) - 1) * ld + (i - 1)];
  }
  T* col(int j) const { return &(*this)(1, j); }
  T* at(int i, int j) const { return &(*this)(i, j); }
  // Column j as a vector of ld elements.
  Vec<T> column(int j) const {
    assert(j >= 1 && j <= nc);
    return Vec<T>(p + (static_cast<std::ptrdiff_t>(j) - 1) * ld, ld);
  }
  // All the room behind the view, as a vector.
  Vec<T> storage() const { return Vec<T>(p, room); }
  // The same storage under another shape that fits its room.
  Mat reshaped(int rows, int cols) const { return storage().mat(rows, cols); }
};

template <class T>
struct Arr3 {
  T* p = nullptr;
  int d1 = 0, d2 = 0, d3 = 0;
  int room = 0;  // elements of storage behind p (>= d1 * d2 * d3)

  Arr3() = default;
  Arr3(T* first, int n1, int n2, int n3, int roomBehind) : p(first), d1(n1), d2(n2), d3(n3), room(roomBehind) {
    assert(n1 >= 0 && n2 >= 0 && n3 >= 0 && roomBehind >= view_detail::product(n1, n2, n3));
  }
  Arr3(T* first, int n1, int n2, int n3) : Arr3(first, n1, n2, n3, view_detail::product(n1, n2, n3)) {}
  template <class U>
  requires view_detail::AddsConst<T, U> Arr3(const Arr3<U>& a) : p(a.p), d1(a.d1), d2(a.d2), d3(a.d3), room(a.room) {}

  T& operator()(int i, int j, int k) const {
    assert(p != nullptr && i >= 1 && i <= d1 && j >= 1 && j <= d2 && k >= 1 && k <= d3);
    return p[((static_cast<std::ptrdiff_t>(k) - 1) * d2 + (j - 1)) * d1 + (i - 1)];
  }
  T* at(int i, int j, int k) const { return &(*this)(i, j, k); }
  // Slice k as a d1 x d2 matrix.
  Mat<T> slice(int k) const {
    assert(k >= 1 && k <= d3);
    return Mat<T>(at(1, 1, k), d1, d2);
  }
  // All the room behind the view, as a vector (the cell-vector reading of
  // an array of matrices).
  Vec<T> storage() const { return Vec<T>(p, room); }
};

template <class T>
Mat<T> Vec<T>::mat(int rows, int cols) const {
  assert(view_detail::product(rows, cols) <= n);
  return Mat<T>(p, rows, cols, n);
}

template <class T>
Arr3<T> Vec<T>::arr3(int n1, int n2, int n3) const {
  assert(view_detail::product(n1, n2, n3) <= n);
  return Arr3<T>(p, n1, n2, n3, n);
}

// The row of the ordered pair (i, j) of n points in an array that has one
// row per ordered pair, the pairs numbered row after row (j running fastest):
// the layout of the squared coordinate differences and of the targets.
inline int pairRow(int i, int j, int n) { return (i - 1) * n + j; }

// Row i, elements 1 ... n, of a column-major matrix view.
template <class T>
Strided<T> row(const Mat<T>& A, int i, int n) {
  assert(n >= 0 && n <= A.nc && i >= 1 && i <= A.ld);
  return Strided<T>{A.p + (i - 1), n, A.ld};
}

}  // namespace korvex
