/*
 * Fills the brain's numbers from the settings, one key for each field, and words the break-in
 * state for the user. Decimal fields go through number, whole ones through the settings' own int_,
 * and breakInNote then works from the two mileage fields alone.
 */
#include "settings/BrainSettings.h"

#include <optional>

#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "settings/Settings.h"

namespace vantrel {
BrainSettings::BrainSettings(const Settings* settings) {
  if (!settings) return;
  const Settings& s = *settings;
  // Each field is passed as its own default, so the value it was initialised with is the one used
  // when the lookup falls back.
  minRows = s.int_("brain_min_rows", minRows);
  minDrives = s.int_("brain_min_drives", minDrives);
  agreement = number(s, "brain_agreement", agreement);
  fuelPct = number(s, "brain_fuel_pct", fuelPct);
  leanPct = number(s, "brain_lean_pct", leanPct);
  timingPull = number(s, "brain_timing_pull", timingPull);
  timingPullCap = number(s, "brain_timing_pull_cap", timingPullCap);
  timingAdd = number(s, "brain_timing_add", timingAdd);
  timingAddEpoch = number(s, "brain_timing_add_epoch", timingAddEpoch);
  knockFreeDrives = s.int_("brain_knock_free_drives", knockFreeDrives);
  boostStep = number(s, "brain_boost_step", boostStep);
  boostMargin = number(s, "brain_boost_margin", boostMargin);
  avcsStep = number(s, "brain_avcs_step", avcsStep);
  knockThreshold = number(s, "brain_knock_threshold", knockThreshold);
  knockMinPedal = number(s, "brain_knock_min_pedal", knockMinPedal);
  knockEvents = s.int_("brain_knock_events", knockEvents);
  wotPedal = number(s, "brain_wot_pedal", wotPedal);
  fillStep = number(s, "brain_fill_step", fillStep);
  breakInMiles = s.int_("brain_break_in_miles", breakInMiles);
  // breakInNote quotes this key and brain_break_in_miles to the user, so renaming either means
  // changing its text.
  engineMiles = s.int_("engine_miles", engineMiles);
}

double BrainSettings::number(const Settings& settings, std::string_view key, double defaultValue) {
  const std::optional<std::string> text = settings.string(key);
  if (!text) return defaultValue;
  // Text that does not parse counts as absent and gives the default.
  return NumberText::parseDouble(LogText::trimmedBlanks(*text)).value_or(defaultValue);
}

std::string BrainSettings::breakInNote() const {
  // Must come first: with both mileages 0, the last return would otherwise report 0 engine miles
  // as past break-in.
  if (breakInMiles < 1) return "Break-in is over (brain_break_in_miles=0 in settings.txt).";
  // The limit itself counts as past: with a break-in of 500, 499 miles is still inside and 500 is
  // not.
  if (engineMiles < breakInMiles) {
    return "Break-in: " + std::to_string(engineMiles) + " of " + std::to_string(breakInMiles) +
           " engine miles (engine_miles in settings.txt); nothing needing full throttle is proposed before it.";
  }
  return "Past break-in (" + std::to_string(engineMiles) + " engine miles).";
}

}  // namespace vantrel
