// The libFuzzer program: `vantrel_fuzz --target=NAME [libFuzzer flags] [corpus folders]`.
// libFuzzer passes over flags that begin with "--", so the target's name rides along with its own.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzTarget.h"

namespace {

const vantrel::fuzz::Target* chosen = nullptr;

void listTargets() {
  std::fprintf(stderr, "usage: vantrel_fuzz --target=NAME [libFuzzer flags] [corpus folders]\ntargets:");
  for (const auto& target : vantrel::fuzz::targets()) {
    std::fprintf(stderr, " %.*s", static_cast<int>(target.name.size()), target.name.data());
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  constexpr std::string_view flag = "--target=";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument = (*argv)[i];
    if (argument.starts_with(flag)) chosen = vantrel::fuzz::find(argument.substr(flag.size()));
  }
  if (chosen == nullptr) {
    listTargets();
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  chosen->run({data, size});
  return 0;
}
