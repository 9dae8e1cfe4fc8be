// The process's memory as the kernel counts it, for the benchmark programs.
#pragma once

#include <fstream>
#include <string>

namespace kest::bench {

// A figure of /proc/self/status in bytes: "VmHWM:" is the peak resident
// memory, "VmRSS:" the resident memory now.
inline long StatusBytes(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Key;
  while (Status >> Key) {
    if (Key == Field) {
      long Kilobytes = 0;
      Status >> Kilobytes;
      return Kilobytes * 1024;
    }
    Status.ignore(1 << 20, '\n');
  }
  return 0;
}

inline long PeakResidentBytes() {
  return StatusBytes("VmHWM:");
}

inline long ResidentBytes() {
  return StatusBytes("VmRSS:");
}

} // namespace kest::bench
