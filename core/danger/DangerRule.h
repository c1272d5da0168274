#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "danger/DangerKind.h"
#include "settings/ChannelValues.h"

namespace vantrel {

class GaugeLag;

/// One danger rule from the hand-editable "danger.txt": a channel whose value, strictly beyond a
/// threshold, puts its tile in the danger zone, optionally only while other channels are beyond
/// theirs ("afr > 12.5 if tps > 95 and boost > 6"). The engine judges the rules on every sample
/// and the replay on every row; a plain value, copied freely between threads.
///
/// A line of the file is "key >|< threshold", optionally followed by "if", a condition
/// "key >|< threshold", and more conditions each after "and", all separated by blanks or tabs; a
/// "#" anywhere starts a comment. Words and keys compare exactly (case matters), and every
/// threshold is a finite number.
struct DangerRule {
  /// The file's name in the data folder.
  static constexpr std::string_view fileName = "danger.txt";

  /// One condition after "if".
  struct Cond {
    std::string key;
    bool greater = false;  ///< true for ">", false for "<"
    double threshold = 0;  ///< finite

    bool operator==(const Cond&) const = default;
  };

  struct Parsed;
  struct ParsedFile;
  struct Loaded;

  /// The built-in text, 42 lines ending in a line feed, written as the starter file: the knock,
  /// DAM, lean-under-load, fuel-pressure, boost, temperature, trim, over-rev and oil rules.
  static std::string_view defaultText();

  /// The 18 rules of `defaultText`, parsed once: the rules a session uses until it is given others.
  static const std::vector<DangerRule>& defaultRules();

  /// What a file with no usable rule gives instead, parsed once: "fbk < -0.5", "fkl_ext < -0.5",
  /// "fine_knock < -0.5", "dam_ext < 0.95", "dam < 0.95".
  static const std::vector<DangerRule>& fallbackRules();

  /// Reads a whole file's text; never fails. Lines are numbered from 1 counting empty and comment
  /// lines. A line that is blank before its "#" is skipped silently; a rule is kept in file order;
  /// a line whose threshold (or a condition's) is infinite or not a number gives the warning
  /// "danger.txt line N ignored, its threshold T is not a number a reading can be compared with -
  /// give it a finite number, such as 22 or -0.5"; any other line that is not a rule gives itself,
  /// comment included, trimmed of blanks and tabs, as its warning. When no rule is read the rules
  /// are `fallbackRules` and `usedFallback` is set.
  static ParsedFile parseFile(std::string_view text);

  /// Reads one line whose comment is already cut off. The line splits into words at runs of blanks
  /// and tabs; the first problem met, in word order, decides the outcome. A number is read whole
  /// in the "C" locale form (decimal with an optional exponent, hexadecimal, inf, infinity or nan
  /// in any case), so "rpm>7200", a single word, is no rule.
  static Parsed parseLine(std::string_view line);

  /// `parseLine`, keeping only a rule.
  static std::optional<DangerRule> ruleFromLine(std::string_view line);

  /// The rules `parseFile` gives for `text`, the fallback included.
  static std::vector<DangerRule> rulesFromText(std::string_view text);

  /// Reads "danger.txt" from `folder` (see `ConfigFile::readOrStart`). With a text: its rules, a
  /// note "danger.txt line not understood, ignored: " and the warning for each warning of
  /// `parseFile`, and after them, when it fell back, the note "danger.txt has no rule that could be
  /// understood - the built-in knock and DAM rules are armed instead". Without a text (missing,
  /// now written from `defaultText`, or unreadable): `defaultRules` and no note.
  static Loaded load(const std::filesystem::path& folder);

  /// Whether the rule fires for `values`: the rule's key has a value strictly beyond the threshold
  /// on its side (not-a-number never is), and every condition's key has a value, each strictly
  /// beyond its threshold. When `lag` is given and lags the rule's own key (a slow gauge), a
  /// condition whose key has values in the window must have held over all of them (for ">" the
  /// window's minimum is above the threshold, for "<" its maximum below); one whose key is not in
  /// the window is judged on its current value.
  bool fires(const ChannelValues& values, const GaugeLag* lag = nullptr) const;

  /// The kind of the rule's key (`DangerKinds::forKey`).
  DangerKind kind() const;

  bool operator==(const DangerRule&) const = default;

  std::string key;        ///< the watched channel, exactly as written
  bool greater = false;   ///< true for ">" (fires above the threshold), false for "<" (below it)
  double threshold = 0;   ///< finite
  std::vector<Cond> ifs;  ///< the conditions in written order; empty for an unconditional rule
  std::string source;     ///< the rule as written, without its comment, trimmed of blanks and tabs
};

/// What one line gives.
struct DangerRule::Parsed {
  enum class Outcome {
    rule,       ///< `rule` holds it
    notFinite,  ///< `number` holds the threshold text that read as infinite or not-a-number
    bad,        ///< the line is not a rule
  };

  Outcome outcome = Outcome::bad;
  std::optional<DangerRule> rule;
  std::string number;

  bool operator==(const Parsed&) const = default;
};

/// What a whole text gives.
struct DangerRule::ParsedFile {
  std::vector<DangerRule> rules;
  std::vector<std::string> warnings;  ///< in line order
  bool usedFallback = false;          ///< no rule was read: `rules` are the fallback rules
};

/// What `load` found: the rules to use and the notes for the user.
struct DangerRule::Loaded {
  std::vector<DangerRule> rules;
  std::vector<std::string> notes;  ///< each begins with `DangerRule::fileName`
};

}  // namespace vantrel
