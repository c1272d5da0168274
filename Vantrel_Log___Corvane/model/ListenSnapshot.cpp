/*
 * Turns the state of LISTEN into the texts and colours its screen draws. `of` reads the model once
 * and copies what it needs; the header, cards and lines are then derived from that copy alone, so
 * drawing does not go back to the model. A value that is absent stays absent until valueText or
 * cards replaces it with the dash text, which card in turn recognises in order to dim it.
 */
#include "model/ListenSnapshot.h"

#include "model/AppModel.h"
#include "model/ListenModel.h"
#include "platform/NumberText.h"
#include "settings/Channels.h"

namespace vantrel {

namespace {

// With two decimals 14.7 gives "14.70"; no value gives "---".
std::string valueText(const std::optional<double>& value, int decimals) {
  return value ? NumberText::fixed(*value, decimals) : std::string(ListenSnapshot::noValue);
}

ListenSnapshot::Card card(std::string caption, std::string value, Color color, std::string units) {
  // The colour is settled before `value` is moved from in the next statement.
  const Color valueColor = value == ListenSnapshot::noValue ? Theme::dim : color;
  return {std::move(caption), std::move(value), valueColor, std::move(units)};
}

}  // namespace

ListenSnapshot ListenSnapshot::of(const ListenModel& listen, bool connected) {
  ListenSnapshot s;
  s.rpm = listen.rpm();
  s.afr = listen.afr();
  s.lambda = listen.lambda();
  s.meter = meterText(listen.meterName(), listen.meterStatus());
  s.status = listen.statusLine();
  // A running recording wins over a fault, and a fault over the last saved file, so a log that
  // ended with a fault shows the fault even though it was saved.
  if (const std::shared_ptr<ListenRecorder>& recorder = listen.recording()) {
    s.recording = "RECORDING  " + recorder->url().filename().string() + "   " + std::to_string(listen.rows()) + " rows";
  } else if (listen.recordFault()) {
    s.recording = *listen.recordFault();
    s.recordingBad = true;
  } else if (listen.lastSaved()) {
    s.recording = "saved " + *listen.lastSaved();
  }
  s.connected = connected;
  s.listening = listen.phase() == ListenModel::Phase::listening;
  return s;
}

bool ListenSnapshot::loggerRunning(const AppModel* log) {
  // The engine is tested for null before it is asked, so a model without an engine counts as not
  // running.
  return log && log->state().engine && log->state().engine->isRunning();
}

// "Meter" with "ok" gives "Meter", "Meter" with "no data" gives "Meter: no data", and an empty
// name with "no data" gives "no data".
std::string ListenSnapshot::meterText(std::string_view name, std::string_view status) {
  if (name.empty()) return std::string(status);
  std::string text(name);
  if (!status.empty() && status != "ok") (text += ": ") += status;
  return text;
}

ListenSnapshot::Line ListenSnapshot::header() const {
  if (connected) return {std::string(sharedHeader), Theme::amber};
  return {std::string(listenOnlyHeader), Theme::cyan};
}

std::array<ListenSnapshot::Card, 3> ListenSnapshot::cards() const {
  const std::string speed =
      rpm ? Channels::wholeNumberText(static_cast<double>(*rpm)) : std::string(noValue);
  return {card("ENGINE SPEED", speed, Theme::cyan, "rpm"), card("WIDEBAND AFR", valueText(afr, 2), Theme::pink, "AFR"),
          card("LAMBDA", valueText(lambda, 3), Theme::text, "λ")};
}

ListenSnapshot::Line ListenSnapshot::widebandLine() const {
  return {"wideband: " + (meter.empty() ? std::string("none attached") : meter), Theme::dim};
}

ListenSnapshot::Line ListenSnapshot::statusLine() const { return {status, listening ? Theme::text : Theme::dim}; }

std::optional<ListenSnapshot::Line> ListenSnapshot::recordingLine() const {
  if (!recording) return std::nullopt;
  // A running recording is recognised by the word `of` puts at the front of its text; changing
  // that word there without changing it here would turn the line green.
  const bool red = recordingBad || recording->starts_with("RECORDING");
  return Line{*recording, red ? Theme::bad : Theme::green};
}

}  // namespace vantrel
