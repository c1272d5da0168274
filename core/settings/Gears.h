#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// The gearing behind the calculated gear: each gear gives a known engine speed per mile an hour
/// for the final drive and the tyre, so engine speed over road speed names the gear even when the
/// ECU reports none. Read from the hand-editable "gears.txt"; a `Gears` made without arguments is
/// the standard gearing of the 2015-on WRX STI six-speed.
struct Gears {
  /// The file's name in the data folder.
  static constexpr std::string_view fileName = "gears.txt";

  /// The largest factor between measured and expected engine speed per mile an hour that still
  /// counts as a match.
  static constexpr double tolerance = 1.12;

  /// How many times closer (on the logarithmic scale) the best gear must be than the next best.
  static constexpr double mustBeatRunnerUp = 2.0;

  /// The standard gearing: final drive 3.9, circumference 1.964 m, ratios 3.636, 2.235, 1.521,
  /// 1.137, 0.971, 0.756.
  static Gears standard() { return Gears{}; }

  /// The built-in "gears.txt", written as the starter file; it reads back as `standard()`.
  static std::string_view defaultText();

  /// Reads "final", "circumference_m" and every "gear..." line ("key = number", "#" starts a
  /// comment, "=" optional). None unless the text gives a final drive and a circumference above 0
  /// and at least two ratios: a file written with decimal commas ("3,900") gives none. A line of
  /// one of these keys whose value is no number ("gear3 = 1,521", a lone "final") is skipped and,
  /// when `unusable` is given, added to it without the blanks at its ends; other keys are ignored.
  static std::optional<Gears> parse(std::string_view text, std::vector<std::string>* unusable = nullptr);

  /// What `load` found: the gearing to use and the notes for the user.
  struct Loaded;

  /// Reads "gears.txt" from `folder` (see `ConfigFile::readOrStart`): the file's gearing, or the
  /// standard gearing with a note when the file gives none; the standard gearing without a note
  /// when there is no text (missing, now written from `defaultText`, or unreadable). Each line
  /// `parse` could not use gets its note (`ConfigFile::lineNote`) before that one.
  static Loaded load(const std::filesystem::path& folder);

  /// The gear (1 for first) that engine speed `rpm` and road speed `speed` (mph) match, as a
  /// whole number; 0 when none can be named: below 3 mph or 500 rpm, no usable ratio, no ratio
  /// within `tolerance`, or the next best not `mustBeatRunnerUp` times further off (the clutch
  /// slipping between two gears).
  double calculatedGear(double rpm, double speed) const;

  bool operator==(const Gears&) const = default;

  double final = 3.9;            ///< final drive ratio
  double circumference = 1.964;  ///< effective rolling circumference of the driven tyre, metres
  std::vector<double> ratios = {3.636, 2.235, 1.521, 1.137, 0.971, 0.756};  ///< first gear first
};

struct Gears::Loaded {
  Gears gears;
  std::vector<std::string> notes;  ///< each begins with `Gears::fileName`
};

/// The engine speed per mile an hour in a gear: ratio × final × 1609.344 / (circumference × 60).
double rpmPerMph(double ratio, double final, double circumference);

}  // namespace vantrel
