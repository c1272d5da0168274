/*
 * Turns the kernel release reported by `uname` into exactly three numbers joined by points. `name`
 * puts its prefix before the result of `version`, which leaves the parsing to `versionText`; a
 * failed `uname` is parsed as an empty release.
 */
#include "platform/OperatingSystem.h"

#include <sys/utsname.h>

#include <cctype>

namespace vantrel::OperatingSystem {

std::string name() { return "Linux " + version(); }

std::string version() {
  struct utsname system {};
  const std::string_view release = ::uname(&system) == 0 ? std::string_view(system.release) : std::string_view();
  return versionText(release);
}

std::string versionText(std::string_view release) {
  std::string text;
  std::size_t at = 0;
  for (int number = 0; number < 3; ++number) {
    const std::size_t start = at;
    while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) ++at;
    if (number > 0) text += '.';
    text += at > start ? release.substr(start, at - start) : std::string_view("0");
    // Only a "." followed by more digits carries the version on; anything else ends it.
    const bool more = at + 1 < release.size() && release[at] == '.' &&
                      std::isdigit(static_cast<unsigned char>(release[at + 1]));
    // Jumping to the end makes the remaining rounds find no digits and write "0": "6.8-rc1" stops
    // at "-" and gives "6.8.0".
    if (!more) at = release.size();
    else ++at;
  }
  return text;
}

}  // namespace vantrel::OperatingSystem
