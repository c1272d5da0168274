#include "support/PeakResident.h"

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vantrel::test {
namespace {

/// A line of /proc/self/status in bytes ("VmHWM:  1234 kB"); 0 when it is missing.
std::size_t statusBytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    std::istringstream fields(line.substr(key.size() + 1));
    std::size_t kilobytes = 0;
    fields >> kilobytes;
    return kilobytes * 1024;
  }
  return 0;
}

}  // namespace

PeakResident::PeakResident() {
  // "5" resets the peak resident size to the present one.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  start_ = statusBytes("VmRSS");
  available_ = clear.good() && start_ > 0 && statusBytes("VmHWM") <= start_ + (1 << 20);
}

std::size_t PeakResident::growth() const {
  const std::size_t peak = statusBytes("VmHWM");
  return peak > start_ ? peak - start_ : 0;
}

}  // namespace vantrel::test
