/*
 * Takes the kernel's estimate first and falls back to counting free pages. Zero means that neither
 * source gave a usable figure.
 */
#include "platform/SystemMemory.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/NumberText.h"

namespace vantrel {
namespace {

/// The "MemAvailable:" line of /proc/meminfo in bytes ("MemAvailable:   19632068 kB").
std::uint64_t memAvailable() {
  constexpr std::string_view label = "MemAvailable:";
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    if (!line.starts_with(label)) continue;
    std::string_view figure = std::string_view(line).substr(label.size());
    // A rest of nothing but blanks makes the search return npos, so the minimum keeps the removal
    // within the view.
    figure.remove_prefix(std::min(figure.find_first_not_of(' '), figure.size()));
    figure = figure.substr(0, figure.find(' '));
    const auto kibibytes = NumberText::parseInt64(figure);
    // The figure is in units of 1024 bytes: 19632068 becomes 20103237632.
    return kibibytes && *kibibytes > 0 ? static_cast<std::uint64_t>(*kibibytes) * 1024 : 0;
  }
  return 0;
}

}  // namespace

std::uint64_t availableMemory() {
  if (const std::uint64_t bytes = memAvailable(); bytes > 0) return bytes;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf answers -1 when it has no value, which the unsigned casts below would turn into a huge
  // amount.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace vantrel
