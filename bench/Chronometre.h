#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// What the benchmarks share: wall-clock timing, the median of repeated runs, and the two
// options that size a run.

using Horloge = std::chrono::steady_clock;

/// Seconds elapsed since debut.
inline double Secondes(Horloge::time_point debut) {
  return std::chrono::duration<double>(Horloge::now() - debut).count();
}

inline double Mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

/// Reads "--lignes N" and "--repetitions N" (at least 1) from the command line; the values
/// given stay when an option is absent, and other options are passed over.
inline void LitLignesEtRepetitions(int argc, char** argv, long long& lignes, int& repetitions) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--lignes") {
      lignes = std::atoll(argv[i + 1]);
    } else if (option == "--repetitions") {
      repetitions = std::max(1, std::atoi(argv[i + 1]));
    }
  }
}
