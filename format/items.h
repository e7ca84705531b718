// Adaptors from program values to I/O-list items, so that calls read like
// the layouts: WRITE(REPORT, "(I5,F8.3)", k, x) or READ(unit, f, row(X, i, n)).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "format/format.h"

namespace korvex {

// A strided run of values, such as row i of a column-major matrix: the
// formatted-record layer takes it as an implied-DO list X(i,1), ..., X(i,n).
template <class T>
struct Strided {
  T* p = nullptr;
  int n = 0;
  int stride = 1;
};

}  // namespace korvex

namespace korvex::fmt {

inline Item item(const int& v) { return {Kind::Int, const_cast<int*>(&v), 1, 1}; }
inline Item item(const float& v) { return {Kind::Real, const_cast<float*>(&v), 1, 1}; }
inline Item item(const double& v) { return {Kind::Double, const_cast<double*>(&v), 1, 1}; }
inline Item item(const std::string& v) { return {Kind::Char, const_cast<std::string*>(&v), 1, 1}; }
inline Item item(std::span<const int> v) {
  return {Kind::Int, const_cast<int*>(v.data()), static_cast<int>(v.size()), 1};
}
inline Item item(std::span<int> v) { return item(std::span<const int>(v)); }
inline Item item(std::span<const float> v) {
  return {Kind::Real, const_cast<float*>(v.data()), static_cast<int>(v.size()), 1};
}
inline Item item(std::span<float> v) { return item(std::span<const float>(v)); }
inline Item item(std::span<const double> v) {
  return {Kind::Double, const_cast<double*>(v.data()), static_cast<int>(v.size()), 1};
}
inline Item item(std::span<double> v) { return item(std::span<const double>(v)); }
inline Item item(std::span<const std::string> v) {
  return {Kind::Char, const_cast<std::string*>(v.data()), static_cast<int>(v.size()), 1};
}
inline Item item(std::span<std::string> v) { return item(std::span<const std::string>(v)); }
inline Item item(const std::vector<float>& v) { return item(std::span<const float>(v)); }
inline Item item(const std::vector<int>& v) { return item(std::span<const int>(v)); }
inline Item item(const std::vector<std::string>& v) { return item(std::span<const std::string>(v)); }
template <class T>
Item item(const Strided<T>& s) {
  Item it = item(*s.p);
  it.n = s.n;
  it.stride = s.stride;
  return it;
}

// The numbers 1 ... n, the implied-DO list (J, J = 1, N) of a heading that
// numbers its columns.
inline std::vector<int> indices(int n) {
  std::vector<int> v;
  for (int j = 1; j <= n; ++j) v.push_back(j);
  return v;
}

}  // namespace korvex::fmt
