#pragma once

#include <string_view>

namespace vantrel {

/// One key of "settings.txt" that the program reads or writes, with the value a missing key stands
/// for, written as the manual writes it. Only `SettingKeys` makes them, so a key the program reads
/// is in that list, and its default is written there and nowhere else. The default is checked when
/// the program is compiled: a number key's must read as a whole number, a switch's is "yes" or "no".
class SettingKey {
 public:
  /// What the value is: it decides how the default is written and how `Settings` reads the key.
  enum class Form {
    number,   ///< a whole number, read with `Settings::int_`; the default is one ("25", "-85")
    switch_,  ///< on for "yes", "true" or "1", read with `Settings::bool_`; the default is "yes" or "no"
    word,     ///< one of a few words, read with `Settings::text`; the default is one of them ("auto")
    text,     ///< free text (a port, a list of ids, a token), read as it is; a missing key has no value
  };

  constexpr std::string_view name() const { return name_; }
  constexpr Form form() const { return form_; }

  /// The default as the manual writes it; empty for a text key, which has none.
  constexpr std::string_view defaultText() const { return default_; }

  friend constexpr bool operator==(const SettingKey&, const SettingKey&) = default;

 private:
  friend class SettingKeys;

  consteval SettingKey(std::string_view name, Form form, std::string_view defaultText = {})
      : name_(name), form_(form), default_(defaultText) {
    if (!fits(form, defaultText)) throw "the default does not fit the key's form";
  }

  static consteval bool isWholeNumber(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }

  static consteval bool fits(Form form, std::string_view text) {
    switch (form) {
      case Form::number: return isWholeNumber(text);
      case Form::switch_: return text == "yes" || text == "no";
      case Form::word: return !text.empty();
      case Form::text: return text.empty();
    }
    return false;
  }

  std::string_view name_;
  Form form_;
  std::string_view default_;
};

}  // namespace vantrel
