// How much a piece of code adds to the process's peak memory, from the
// kernel's own count (VmHWM), so that a test can bound what reading a file
// costs whatever allocator the build uses.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace peak_memory {

// VmHWM, the most resident memory so far, in KiB; -1 when unknown.
inline long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// KiB by which `body` raised the peak; -1 when the kernel cannot tell.
inline long GrowthKib(const std::function<void()>& body) {
  // "5" sets the peak back to what is resident now.
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const long before = PeakKib();
  body();
  const long after = PeakKib();
  return before < 0 || after < 0 ? -1 : after - before;
}

}  // namespace peak_memory
