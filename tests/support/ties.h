// Sort order and tie blocks of one partition, made independently of the
// program's own sort: a stable sort, so that tests and benchmarks that set
// up the scaling by hand start from a known order.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

namespace korvex::test {

// `cells` holds the `len` values of the partition; `order` receives the
// 1-based cell numbers in ascending order of value (ties keep cell order).
// Every run of two or more equal values is appended to `tieblk` as the pair
// (first position, length), starting at the 1-based slot `next`; the slot
// after the last pair is returned.
inline int orderAndTies(const float* cells, int len, int* order, int* tieblk, int next) {
  std::vector<int> o(static_cast<std::size_t>(len));
  std::iota(o.begin(), o.end(), 1);
  std::stable_sort(o.begin(), o.end(), [&](int x, int y) { return cells[x - 1] < cells[y - 1]; });
  std::copy(o.begin(), o.end(), order);
  for (int q = 1; q <= len;) {
    int e = q;
    while (e < len && cells[o[e] - 1] == cells[o[q - 1] - 1]) ++e;
    if (e > q) {
      tieblk[next - 1] = q;
      tieblk[next] = e - q + 1;
      next += 2;
    }
    q = e + 1;
  }
  return next;
}

}  // namespace korvex::test
