#include "engine/PullWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>

#include "gps/GpsKeys.h"
#include "platform/AppInfo.h"
#include "platform/BrokenLink.h"
#include "platform/DataFolder.h"
#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NewFile.h"
#include "platform/NumberText.h"
#include "settings/Channels.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

using ChannelsByKey = std::map<std::string, Channel, std::less<>>;

constexpr std::string_view afrKey = "afr";
constexpr std::string_view lambdaKey = "lambda";
constexpr std::string_view timeColumn = "Time (sec)";
constexpr std::string_view afrValidColumn = "AFR valid";
constexpr int lastClashSuffix = 99;
constexpr double secondsBetweenSyncs = 2;

const GpsKeys::Column* gpsColumn(std::string_view key) {
  for (const GpsKeys::Column& column : GpsKeys::columns()) {
    if (column.key == key) return &column;
  }
  return nullptr;
}

ChannelsByKey byKeyOf(const std::vector<Channel>& channels) {
  ChannelsByKey byKey;
  for (const Channel& channel : channels) byKey.insert_or_assign(channel.key, channel);
  return byKey;
}

/// The title as a CSV field: on one line (a line break becomes a blank), and inside double quotes,
/// with each double quote doubled, when it holds a comma or a double quote.
std::string csvField(std::string_view rawTitle) {
  const std::string title = LogText::withBreaksAsBlanks(rawTitle);
  if (title.find_first_of(",\"") == std::string::npos) return title;
  std::string quoted = "\"";
  for (const char c : title) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string headerLineOf(const std::vector<std::string>& titles) {
  std::string line;
  for (const std::string& title : titles) {
    if (!line.empty()) line += ',';
    line += csvField(title);
  }
  return line + '\n';
}

/// The pull's name with clash number `number`: the plain name for 1, else its stem with "-number".
fs::path numberedName(const fs::path& folder, const std::string& name, int number) {
  if (number == 1) return folder / name;
  const std::string stem = name.substr(0, name.size() - fs::path(name).extension().string().size());
  return folder / (stem + "-" + std::to_string(number) + ".csv");
}

/// The number of the first free name of the pull in `folder` from `number` on; none when the
/// names up to "-99" are all taken.
std::optional<int> firstFreeNumber(const fs::path& folder, const std::string& name, int number) {
  for (; number <= lastClashSuffix; number = number == 1 ? 2 : number + 1) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(numberedName(folder, name, number), error))) return number;
  }
  return std::nullopt;
}

std::vector<std::string> allKeys(const std::vector<Channel>& channels) {
  std::vector<std::string> keys;
  for (const Channel& channel : channels) keys.push_back(channel.key);
  keys.emplace_back(lambdaKey);
  for (const GpsKeys::Column& column : GpsKeys::columns()) keys.emplace_back(column.key);
  return keys;
}

std::vector<std::string> columnsOf(const std::vector<std::string>& keys, const ChannelsByKey& byKey) {
  std::set<std::string_view> seen;
  std::vector<std::pair<std::string, std::string>> titled;  // (title, key)
  for (const std::string& key : keys) {
    if (!seen.insert(key).second) continue;
    if (auto title = PullWriter::title(key, byKey)) titled.emplace_back(std::move(*title), key);
  }
  // Strings compare by their bytes as unsigned values, so titles sort by their UTF-8 bytes.
  std::sort(titled.begin(), titled.end());
  std::vector<std::string> columns;
  for (auto& [title, key] : titled) columns.push_back(std::move(key));
  return columns;
}

std::vector<std::string> headerOf(const std::vector<std::string>& columns, const ChannelsByKey& byKey) {
  std::vector<std::string> titles{std::string(timeColumn)};
  for (const std::string& key : columns) {
    titles.push_back(*PullWriter::title(key, byKey));
    if (key == afrKey) titles.emplace_back(afrValidColumn);
  }
  titles.emplace_back(PullWriter::replyColumn);
  return titles;
}

std::optional<double> finiteValue(const ChannelValues& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end() || !std::isfinite(found->second)) return std::nullopt;
  return found->second;
}

}  // namespace

std::string_view PullWriter::dataFolderName() { return AppInfo::dataFolderName; }

fs::path PullWriter::pullsFolder() { return dataFolder() / "pulls"; }

std::string PullWriter::fileName(std::chrono::system_clock::time_point date, bool simulated) {
  return (simulated ? "sim-" : "pull-") + LocalTime::text(date, "%Y%m%d-%H%M%S") + ".csv";
}

std::optional<std::string> PullWriter::title(std::string_view key, const ChannelsByKey& byKey) {
  if (const GpsKeys::Column* column = gpsColumn(key)) return std::string(column->title);
  if (key == afrKey) return Channels::afr().label();
  if (key == lambdaKey) return Channels::lambda().label();
  if (const auto found = byKey.find(key); found != byKey.end()) return found->second.label();
  return std::nullopt;
}

std::vector<std::string> PullWriter::columns(const std::vector<std::string>& keys,
                                             const std::vector<Channel>& channels) {
  return columnsOf(keys, byKeyOf(channels));
}

std::vector<std::string> PullWriter::header(const std::vector<std::string>& keys,
                                            const std::vector<Channel>& channels) {
  const ChannelsByKey byKey = byKeyOf(channels);
  return headerOf(columnsOf(keys, byKey), byKey);
}

PullWriter::PullWriter(const std::vector<std::string>& keys, const std::vector<Channel>& channels,
                       const fs::path& folder, std::chrono::system_clock::time_point date, bool simulated,
                       double start, UptimeClock clock)
    : plainName_(fileName(date, simulated)), byKey_(byKeyOf(channels)), start_(start), clock_(std::move(clock)) {
  // A link that leads nowhere (the stick it leads to is unplugged) is said as that; making a folder
  // in its place would put the pulls where the person does not look for them.
  if (const std::optional<BrokenLink> broken = BrokenLink::onTheWayTo(folder)) {
    throw Error(broken->link.filename().string() + " leads to " + broken->target.string() + ", which is not there");
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw Error("the folder " + folder.string() + " could not be made: " + error.message());
  const std::optional<int> free = firstFreeNumber(folder, plainName_, 1);
  if (!free) {
    throw Error(plainName_ + " and its numbered names up to " + numberedName({}, plainName_, lastClashSuffix).string() +
                " are all taken in " + folder.string());
  }
  nameNumber_ = *free;
  url_ = numberedName(folder, plainName_, nameNumber_);
  keys_ = columnsOf(keys, byKey_);
  for (const std::string& key : keys_) {
    if (const GpsKeys::Column* gps = gpsColumn(key)) {
      columns_.push_back({key, Format::gps, gps->decimals});
    } else {
      columns_.push_back({key, key == afrKey ? Format::afr : key == lambdaKey ? Format::lambda : Format::channel});
    }
  }
  headerLine_ = headerLineOf(headerOf(keys_, byKey_));
}

PullWriter::PullWriter(const fs::path& folder, const std::vector<Channel>& channels,
                       std::chrono::system_clock::time_point date, bool simulated, double start,
                       UptimeClock clock)
    : PullWriter(allKeys(channels), channels, folder, date, simulated, start, std::move(clock)) {}

void PullWriter::append(const ChannelValues& values, bool replyOK, double time) {
  takeSyncError();
  if (writeError_) return;  // the writing has stopped for good
  std::string& line = pending_;
  line += NumberText::fixed(time - start_, 3);
  for (const Column& column : columns_) {
    line += ',';
    const auto value = finiteValue(values, column.key);
    switch (column.format) {
      case Format::gps:
        if (value) line += NumberText::fixed(*value, column.decimals);
        break;
      case Format::afr:
        if (value) line += NumberText::fixed(*value, 2);
        line += value ? ",1" : ",0";
        break;
      case Format::lambda:
        if (value && values.contains(afrKey)) line += NumberText::fixed(*value, 3);
        break;
      case Format::channel:
        if (value) line += Channels::csvText(*value);
        break;
    }
  }
  line += replyOK ? ",1\n" : ",0\n";
  ++rows_;
  flush();
}

void PullWriter::flush() {
  if (pending_.empty() || writeError_) return;
  const bool making = !handle_;
  if (making && makeFile()) madeFile_ = true;
  if (!writeError_ && fileBytes_ == 0) write(headerLine_);
  if (!writeError_ && write(pending_)) rowCount_ += rows_;
  if (making && madeFile_ && !writeError_) {
    sync_.request(handle_.get(), url_.parent_path());  // the new name must survive a power cut too
    syncAskedAt_ = clock_();
  } else if (!writeError_) {
    syncFile(false);
  }
  pending_.clear();
  rows_ = 0;
}

bool PullWriter::makeFile() {
  for (;;) {
    std::error_code error;
    handle_ = createNewFile(url_, error);
    if (!error) return true;
    // Another recording, or the person, may have taken the name since it was picked.
    const std::optional<int> next =
        error == std::errc::file_exists ? firstFreeNumber(url_.parent_path(), plainName_, nameNumber_ + 1) : std::nullopt;
    if (!next) {
      keep(Error("cannot create " + url_.string() + ": " + error.message()));
      return false;
    }
    nameNumber_ = *next;
    url_ = numberedName(url_.parent_path(), plainName_, nameNumber_);
  }
}

void PullWriter::syncFile(bool due) {
  const double now = clock_();
  if (!due && now - syncAskedAt_ < secondsBetweenSyncs) return;
  sync_.request(handle_.get());
  syncAskedAt_ = now;
}

void PullWriter::takeSyncError() {
  if (const std::optional<std::error_code> failure = sync_.error()) keep(Error(failure->message()));
}

bool PullWriter::write(std::string_view bytes) {
  if (const std::error_code error = writeAll(handle_.get(), bytes)) {
    // A write cut short (a full disk, a size limit) leaves part of a line; taking it back keeps
    // every line of the file whole for its readers. When even that fails, the error still stands.
    [[maybe_unused]] const int truncated = ::ftruncate(handle_.get(), static_cast<off_t>(fileBytes_));
    keep(Error(error.message()));
    return false;
  }
  fileBytes_ += bytes.size();
  return true;
}

void PullWriter::close() {
  flush();
  sync_.drain();  // the handle stays open for the syncs under way
  takeSyncError();
  if (handle_ && !writeError_ && ::fsync(handle_.get()) != 0) keep(Error(std::generic_category().message(errno)));
  handle_.close();
}

void PullWriter::keep(Error error) {
  if (!writeError_) writeError_ = std::move(error);
}

}  // namespace vantrel
