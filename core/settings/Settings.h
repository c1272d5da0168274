#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "settings/SettingKey.h"

namespace vantrel {

/// The user's settings: an ordered list of (key, value) texts read once from "settings.txt" and
/// rewritten whole, atomically, after every change (unless the text would pass the size a
/// configuration file is read up to: the change then holds for this run only). The program's own
/// keys, each with its default, are those of `SettingKeys`, read through the overloads that take
/// one; the overloads that take a key's name and a default serve the keys of the tuning thresholds
/// and the self-description. Safe to use from any thread.
class Settings {
 public:
  /// A keyed read-modify accessor: reading gives `string(key)`, assigning calls `set`.
  class Slot {
   public:
    operator std::optional<std::string>() const { return settings_.string(key_); }
    Slot& operator=(std::optional<std::string> value) {
      settings_.set(std::move(value), key_);
      return *this;
    }

   private:
    friend class Settings;
    Slot(Settings& settings, std::string key) : settings_(settings), key_(std::move(key)) {}
    Settings& settings_;
    std::string key_;
  };

  /// Reads the file. Never fails: a missing or unreadable file gives an empty store. A file that
  /// is not UTF-8 is read as Windows-1252. Nothing is written here.
  explicit Settings(std::filesystem::path url);

  const std::filesystem::path& url() const { return file_.path(); }

  /// The value of the last pair of `key`, or none.
  std::optional<std::string> string(std::string_view key) const;

  /// The value as a signed 64-bit decimal ("+7", "-7"); `defaultValue` when absent or anything else.
  std::int64_t int_(std::string_view key, std::int64_t defaultValue) const;

  /// True exactly for "yes", "true" or "1" in any case; `defaultValue` when absent.
  bool bool_(std::string_view key, bool defaultValue) const;

  /// Removes every pair of `key`, appends (key, value) at the end unless `value` is none, and
  /// rewrites the file. Line breaks in the key or value become blanks so the file reads back as set.
  void set(std::optional<std::string> value, std::string_view key);

  /// The value of the program's `key`, or none when the file does not have it.
  std::optional<std::string> string(const SettingKey& key) const { return string(key.name()); }

  /// The value of the program's `key`, else its default ("" for a text key, which has none).
  std::string text(const SettingKey& key) const;

  /// The number `key` as `int_` reads it, with the key's default.
  std::int64_t int_(const SettingKey& key) const;

  /// The switch `key` as `bool_` reads it, with the key's default.
  bool bool_(const SettingKey& key) const;

  void set(std::optional<std::string> value, const SettingKey& key) { set(std::move(value), key.name()); }

  Slot operator[](std::string_view key) { return Slot(*this, std::string(key)); }

  /// Every pair in order, as the file would list them.
  std::vector<std::pair<std::string, std::string>> pairs() const;

 private:
  void save();
  std::string render() const;

  AtomicFile file_;
  bool unreadable_ = false;  // an existing file we could not read is never overwritten
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace vantrel
