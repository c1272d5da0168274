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

namespace vantrel {

/// The user's settings: an ordered list of (key, value) texts read once from "settings.txt" and
/// rewritten whole, atomically, after every change (unless the text would pass the size a
/// configuration file is read up to: the change then holds for this run only). The store knows no keys and no defaults: each
/// reader names the key and the value to use when it is absent. Safe to use from any thread.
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
