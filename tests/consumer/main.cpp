// Fits a 10-stimulus problem from values, prints its SSTRESS and writes the
// deck of the same data to the file named by the argument.
#include <korvex/korvex.h>

#include <cmath>
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  const int n = 10;
  korvex::Problem p;
  p.title = "TEN POINTS ON A CIRCLE";
  korvex::Matrix m{n, n, std::vector<float>(n * n)};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m.values[i * n + j] = 2.0f * std::fabs(std::sin(0.3141592653589793f * static_cast<float>(i - j)));
  p.matrices.push_back(m);
  try {
    const korvex::Analysis a = korvex::fit(p);
    std::printf("SSTRESS %.9g\n", static_cast<double>(*a.problem().solutions.front().finalSstress));
    if (argc > 1) std::ofstream(argv[1]) << korvex::deckOf(p);
  } catch (const korvex::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
