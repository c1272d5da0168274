// vantrel_session: runs one logging session without a window, simulated or on a real Openport,
// for a number of seconds, and prints what it published, the rate it achieved and what the
// engine's own work cost per cycle.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "SessionRun.h"
#include "platform/NumberText.h"

namespace {

using vantrel::NumberText::fixed;
using vantrel::NumberText::parseDecimal;

// The defaults are written out by hand: "default 10" repeats the initial value of
// SessionRun::Options::seconds, so the two must change together.
constexpr std::string_view usage =
    "usage: vantrel_session [--simulate] [--port PATH] [--seconds N] [--hz N] [--reply-delay S]\n"
    "                       [--wideband PATH [--kind KIND] [--baud N]] [--aux PATH]\n"
    "  --simulate      the simulated cable, ECU, LM-1 and GPS instead of an Openport\n"
    "  --port PATH     the Openport's device path (default: look for it)\n"
    "  --seconds N     how long to poll once live (default 10)\n"
    "  --hz N          poll cycles a second; 0 runs them back to back (default 25)\n"
    "  --reply-delay S the simulated ECU's reply delay in seconds\n"
    "  --wideband PATH the wideband's device path; --kind its kind (default innovate), --baud its speed\n"
    "  --aux PATH      the oil gauge's device path\n";

// Writes to stderr, which keeps stdout for results. Since it never returns, number can dereference
// its value right after the check.
[[noreturn]] void fail(const std::string& text) {
  std::cerr << "vantrel_session: " << text << "\n" << usage;
  std::exit(2);
}

// The option's name serves only the message, for example: --hz wants a number, not "fast".
double number(std::string_view option, const char* text) {
  const std::optional<double> value = parseDecimal(text);
  if (!value) fail(std::string(option) + " wants a number, not \"" + text + "\"");
  return *value;
}

// Reads the arguments from left to right, so the last of a repeated option wins. The options
// without a value are handled first, because everything after them consumes two arguments.
vantrel::SessionRun::Options parse(int argc, char** argv) {
  vantrel::SessionRun::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--simulate") {
      options.config.simulate = true;
      continue;
    }
    if (option == "--help" || option == "-h") {
      std::cout << usage;
      std::exit(0);
    }
    // An unknown word in last place also ends here, before the option names are compared, hence
    // the message that covers both.
    if (i + 1 >= argc) fail("unknown option or missing value: " + std::string(option));
    // Steps onto the value, and the loop's own increment then passes it: with "--hz 50
    // --simulate", i goes from 1 to 2 here and to 3 for the next option.
    const char* value = argv[++i];
    if (option == "--port") options.config.openportPath = value;
    else if (option == "--seconds") options.seconds = number(option, value);
    else if (option == "--hz") options.config.pollHz = number(option, value);
    else if (option == "--reply-delay") options.simReplyDelay = number(option, value);
    else if (option == "--wideband") options.config.widebandPort = value;
    else if (option == "--kind") options.config.widebandKind = value;
    else if (option == "--baud") options.config.widebandBaud = static_cast<int>(number(option, value));
    else if (option == "--aux") options.config.auxPort = value;
    else fail("unknown option: " + std::string(option));
  }
  // Meters are only where they are named: a headless run never probes the machine's ports.
  options.config.sensorSearch = false;
  // Decided after the loop so that the order of options does not matter: a wideband named after
  // --simulate still replaces the simulated one.
  if (options.config.simulate && !options.config.widebandPort) options.config.widebandPort = "sim";
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  vantrel::SessionRun::Options options = parse(argc, argv);
  // Flushes with every message, so progress shows at once even when the output is piped.
  options.onMessage = [](const std::string& message) { std::cout << message << std::endl; };

  const vantrel::SessionRun::Result result = vantrel::SessionRun::run(options);
  // A rate of 0 means back to back, so there is nothing to compare with and the percentage, which
  // would divide by zero, is left out. Asked 25 and achieved 24.5 gives 98 %. The processor time
  // is in seconds, so 0.00012 prints as 120 us.
  const double asked = options.config.pollHz;
  std::cout << "cycles: " << result.cycles << "\n"
            << "rate: " << fixed(result.rate, 2) << " Hz"
            << (asked > 0 ? " (asked " + fixed(asked, 2) + ", " + fixed(100 * result.rate / asked, 2) + " %)" : "")
            << "\n"
            << "engine CPU per cycle: " << fixed(result.cpuPerCycle * 1e6, 1) << " us\n";
  // Scripts can tell the outcomes apart: 1 is a session that failed, 2 from fail is a bad command
  // line.
  return result.status.phase.kind == vantrel::LoggerEngine::Phase::Kind::failed ? 1 : 0;
}
