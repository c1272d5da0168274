// HUNT A VALUE: two read-only passes over a RAM range as jobs of the live session, the places that
// stay put and read the typed value, and a chosen place saved as a channel of the car's profile.

#include <QPointer>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "definitions/DefinitionLibrary.h"
#include "model/AppModel.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "settings/ParamsExtended.h"
#include "settings/Roles.h"

namespace vantrel {

namespace {

constexpr std::string_view notLiveText = "CONNECT first and wait for LIVE. Parked, key on.";
constexpr std::string_view secondPassText = "Pass 2 of 2 (only what stays put counts)\u2026";
constexpr std::size_t longestKey = 20;

// A typed decimal number, the whole text: no blanks around it, a point as the decimal mark. A
// number too large for a double is no number either.
std::optional<double> decimalInput(std::string_view text) {
  const std::optional<double> value = NumberText::parseDecimal(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A typed hex address: every "0x" (either case) is dropped in one pass from the left, the rest
// must be hexadecimal digits worth at most 32 bits.
std::optional<std::uint32_t> hexInput(std::string_view text) {
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      ++i;
      continue;
    }
    digits.push_back(text[i]);
  }
  return NumberText::parseHex32(digits);
}

}  // namespace

void AppModel::setHuntText(HuntField field, std::string text) {
  std::string State::*const fields[] = {&State::huntValue, &State::huntTolerance, &State::huntFrom,
                                        &State::huntTo,    &State::huntName,      &State::huntUnits};
  assign(fields[static_cast<std::size_t>(field)], std::move(text), Aspect::hunt);
}

void AppModel::startHunt() {
  Q_ASSERT(onMainThread());
  if (!hasLiveSession() || isReplaying()) {
    assign(&State::huntStatus, std::string(notLiveText), Aspect::hunt);
    return;
  }
  if (state_.huntBusy) return;

  const std::optional<double> value = decimalInput(state_.huntValue);
  const std::optional<double> tolerance = decimalInput(state_.huntTolerance);
  const std::optional<std::uint32_t> from = hexInput(state_.huntFrom);
  const std::optional<std::uint32_t> to = hexInput(state_.huntTo);
  // Beyond the reversed range, one that an SSM2 read cannot address or that is too long to hold
  // twice in memory is refused alike.
  if (!value || !tolerance || *tolerance < 0 || !from || !to || !RamHunt::isHuntable(*from, *to)) {
    assign(&State::huntStatus, std::string(RamHunt::badRangeText), Aspect::hunt);
    return;
  }

  assign(&State::huntBusy, true, Aspect::hunt);
  assign(&State::huntCandidates, std::vector<RamHunt::Candidate>(), Aspect::hunt);
  assign(&State::huntProgress, 0.0, Aspect::hunt);
  assign(&State::huntStatus,
         "Pass 1 of 2 over 0x" + NumberText::hex(*from, 6) + "\u20130x" + NumberText::hex(*to, 6) + "\u2026",
         Aspect::hunt);

  // Everything the passes report runs on the main thread, and only while the model exists.
  const auto post = [gate = gate_, model = QPointer<AppModel>(this)](auto work) {
    gate->post([model, work = std::move(work)] {
      if (model) work(*model);
    });
  };
  // Pass 1 fills the first half of the progress bar, pass 2 the second.
  const auto progress = [post](double base) {
    return [post, base](double fraction) {
      post([share = base + fraction * 0.5](AppModel& model) {
        model.assign(&State::huntProgress, share, Aspect::hunt);
      });
    };
  };

  // The second pass starts from the first one's end on the logger thread; its status is posted
  // first, so the main thread sees it before the second pass's progress.
  const auto endOfFirst = [post, progress, engine = std::weak_ptr<LoggerEngine>(state_.engine), from = *from, to = *to,
                           value = *value, tolerance = *tolerance](const RamHunt::Pass::Result& first) {
    if (!first.ok()) {
      post([text = std::string(first.error->what())](AppModel& model) {
        model.assign(&State::huntBusy, false, Aspect::hunt);
        model.assign(&State::huntStatus, "Hunt stopped: " + text, Aspect::hunt);
      });
      return;
    }
    post([](AppModel& model) { model.assign(&State::huntStatus, std::string(secondPassText), Aspect::hunt); });
    RamHunt::Pass::start(engine.lock(), from, to, huntSliceRequests, progress(0.5),
                         [post, bytes = first.bytes, from, value, tolerance](const RamHunt::Pass::Result& second) {
                           post([bytes, second, from, value, tolerance](AppModel& model) {
                             model.endHunt(bytes, second, from, value, tolerance);
                           });
                         });
  };
  RamHunt::Pass::start(state_.engine, *from, *to, huntSliceRequests, progress(0.0), endOfFirst);
}

void AppModel::endHunt(const Bytes& first, const RamHunt::Pass::Result& second, std::uint32_t from, double value,
                       double tolerance) {
  Q_ASSERT(onMainThread());
  assign(&State::huntBusy, false, Aspect::hunt);
  assign(&State::huntProgress, 1.0, Aspect::hunt);
  if (!second.ok()) {
    assign(&State::huntStatus, "Hunt stopped on the second pass: " + std::string(second.error->what()), Aspect::hunt);
    return;
  }

  std::vector<RamHunt::Candidate> candidates =
      RamHunt::rank(first, std::span<const std::uint8_t>(second.bytes), from, ParamsExtended::all(), value, tolerance);
  const std::size_t found = candidates.size();
  if (candidates.size() > huntListed) candidates.resize(huntListed);
  assign(&State::huntCandidates, std::move(candidates), Aspect::hunt);

  if (found == 0) {
    assign(&State::huntStatus,
           "Nothing in that range reads " + NumberText::shortest(value) + " \u00B1 " + NumberText::shortest(tolerance) +
               " and stays put. Widen the tolerance a little, or the number is not kept as a plain value.",
           Aspect::hunt);
  } else {
    assign(&State::huntStatus,
           std::to_string(found) +
               " candidate(s), likeliest first. USE AS makes one a tile and a log column from the next CONNECT; "
               "the next fill at a different blend proves it.",
           Aspect::hunt);
  }
}

// Keys name log columns and profile entries, so they keep to ASCII letters and digits.
std::string AppModel::huntKey(std::string_view name) {
  const std::string lower = LogText::asciiLowercased(name);
  if (lower.starts_with("ethanol")) return lower.find("raw") != std::string::npos ? "ethanol_raw" : "ethanol";
  std::string key;
  for (const char c : lower) {
    if (key.size() == longestKey) break;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
  }
  return key;
}

void AppModel::saveHuntedValue(const RamHunt::Candidate& candidate) {
  Q_ASSERT(onMainThread());
  const std::string name(LogText::trimmedBlanks(state_.huntName));
  const std::string key = huntKey(name);
  if (key.empty()) {
    assign(&State::huntStatus, std::string("Give it a name first."), Aspect::hunt);
    return;
  }

  ProfileChannel channel;
  channel.key = key;
  channel.role = Roles::role(key);
  channel.name = name;
  channel.address = NumberText::hex(candidate.address, 6);
  channel.length = candidate.length;
  channel.kind = candidate.kind == ParamDef::Kind::float32 ? "float32" : "unsigned";
  channel.expr = candidate.expr;
  channel.units = std::string(LogText::trimmedBlanks(state_.huntUnits));
  channel.format = "0.0";
  channel.min = 0;
  channel.max = 100;
  channel.source = std::string(ProfileChannel::valueHuntSource);
  channel.evidence = "DIAG's value hunt: " + candidate.kindText() + " " + candidate.expr + " read " +
                     NumberText::fixed(candidate.value, 3);
  channel.cobbOnly = false;
  channel.confirmed = false;
  channel.enabled = true;

  try {
    DefinitionLibrary(definitionsFolder()).addChannel(channel, state_.status.ecuID);
  } catch (const std::exception& error) {
    assign(&State::huntStatus, "Not saved: " + std::string(error.what()), Aspect::hunt);
    return;
  }
  assign(&State::huntStatus,
         name + " = " + candidate.kindText() + " at 0x" + NumberText::hex(candidate.address, 6) +
             " saved to definitions/profiles/" + LogText::asciiUppercased(state_.status.ecuID) +
             ".json \u2014 reconnecting to read it.",
         Aspect::hunt);
  connect();
}

}  // namespace vantrel
