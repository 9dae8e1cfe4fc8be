// Timing helpers shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace kest::bench {

// Elapsed time comes from the steady clock, so changes to the system time cannot distort it.
inline double Seconds(const std::function<void()>& Work) {
  auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  // Needs at least one value; an even count gives the upper middle one, so 4 values yield index 2.
  return Values[Values.size() / 2];
}

} // namespace kest::bench
