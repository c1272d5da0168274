/*
 * Shortens a name to what the kernel accepts before handing it over, as Linux rejects a longer one
 * outright.
 */
#include "platform/ThreadName.h"

#include <pthread.h>

namespace vantrel {
namespace {

constexpr std::size_t kernelNameLimit = 15;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string kernelThreadName(std::string_view name) {
  std::string shortened(name);
  if (const auto devices = shortened.find("/dev/"); devices != std::string::npos) {
    shortened.erase(devices, 5);
  }
  if (shortened.size() <= kernelNameLimit) return shortened;
  // The byte at the cut is the first one dropped; if it continues a character, the cut moves back
  // to that character's lead byte.
  std::size_t cut = kernelNameLimit;
  while (cut > 0 && isContinuationByte(shortened[cut])) --cut;
  shortened.resize(cut);
  return shortened;
}

void nameCurrentThread(std::string_view name) {
  pthread_setname_np(pthread_self(), kernelThreadName(name).c_str());
}

}  // namespace vantrel
