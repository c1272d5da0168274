/*
 * Turns frames from a CAN bus into an air/fuel reading that other threads can poll. The
 * constructor starts one thread, whose loop settles on a bit rate, opens the bus and passes
 * received frames to a decoder. Results go into fields guarded by one mutex, and the getters copy
 * them out under it. A failed open for reading becomes the status text, then the loop pauses and
 * starts over. Stopping sets a flag, wakes a pause and shuts the bus down, which lets the
 * destructor join the thread.
 */
#include "meters/CANWideband.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "meters/CANDecoder.h"
#include "meters/CANFormat.h"
#include "meters/SlcanAdapter.h"
#include "meters/Wideband.h"
#include "platform/Error.h"
#include "platform/IgnoreGcc12Restrict.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/ThreadName.h"

namespace vantrel {

// Atomic because reader threads load it while another thread may change it; a change takes effect
// from the next rate scanned.
std::atomic<int> CANWideband::listenWindowMs{1200};

namespace {

constexpr std::string_view autoKey = "auto";

std::string kbit(int rate) { return std::to_string(rate) + " kbit/s"; }

/// How the scan's record names what it heard: "2B0@1000", "XCFF0001@250".
std::string heardKey(const CANFrame& frame, int rate) {
  VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
  return (frame.extended ? "X" : "") + NumberText::hex(frame.id) + "@" + std::to_string(rate);
  VANTREL_IGNORE_GCC12_RESTRICT_END
}

}  // namespace

/// The reader's state and work, shared by the source and its thread.
struct CANWideband::Reader {
  Reader(std::unique_ptr<CANBus> bus, std::string formatKey, int kbps, std::uint32_t idOverride, Log log,
         UptimeClock clock)
      : bus(std::move(bus)),
        formatKey(std::move(formatKey)),
        kbps(kbps),
        idOverride(idOverride),
        log(std::move(log)),
        clock(std::move(clock)) {}

  const std::unique_ptr<CANBus> bus;  // used by the reader thread alone, but for the final shutdown
  const std::string formatKey;
  const int kbps;
  const std::uint32_t idOverride;
  const Log log;
  const UptimeClock clock;

  // Guards the mutable fields below; the const members above are set before the thread starts.
  mutable std::mutex lock;
  std::condition_variable stopping;  // wakes a reader pausing between attempts
  bool stop = false;
  // Empty until a frame settles the layout, then never replaced, so the layout survives a reopened
  // bus.
  std::optional<CANDecoder> dec;
  // Both figures keep their last values when `good` turns false, so a reading can carry old
  // numbers marked as not valid.
  std::optional<double> afr;
  std::optional<double> lambda;
  bool good = false;
  std::string status = "CAN: starting";
  // Minus infinity makes the age infinite before the first decode, so nothing counts as fresh.
  double lastAt = -std::numeric_limits<double>::infinity();
  int rate = 0;

  bool stopped() const {
    std::lock_guard guard(lock);
    return stop;
  }

  // With `clearGood` the last reading loses its validity at once instead of ageing out after
  // `freshSeconds`.
  void setStatus(std::string text, bool clearGood) {
    std::lock_guard guard(lock);
    status = std::move(text);
    if (clearGood) good = false;
  }

  void say(const std::string& line) const {
    if (log) log(line);
  }

  /// Waits `seconds` unless stopped first; false when stopped.
  bool pause(double seconds) {
    std::unique_lock guard(lock);
    // The predicate is tested before sleeping, so a stop set earlier is not missed; `wait_for`
    // returns its value, hence the negation.
    return !stopping.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return stop; });
  }

  void run() {
    while (!stopped()) {
      // A configured rate skips the scan. With none, a failed open in `read` leads back here and
      // the search starts afresh.
      const int found = kbps > 0 ? kbps : scan();
      // `scan` also returns 0 when stopped; this check keeps a stop from being shown as a failed
      // search.
      if (stopped()) return;
      if (found == 0) {
        setStatus("CAN: nothing recognised at 500k, 1M or 250k - trying again", true);
        if (!pause(rescanSeconds)) return;
        continue;
      }
      read(found);
    }
  }

  /// Reads frames at `at` kbit/s until stopped; returns early, after the pause, when an open fails.
  void read(int at) {
    // A scan has heard the bus at this rate; a configured rate has to prove itself first.
    bool heard = kbps <= 0;
    if (!openAt(at, !heard)) return;
    {
      std::lock_guard guard(lock);
      rate = at;
      status = "CAN: listening at " + kbit(at);
    }
    while (true) {
      const std::optional<CANFrame> frame = bus->receive(receiveSeconds);
      // Tested before the frame is looked at, because a shutdown wakes the receive and would
      // otherwise be shown as a silent bus.
      if (stopped()) return;
      if (!frame) {
        // Silence withdraws the reading but keeps the rate: the loop goes on receiving and does
        // not scan again.
        setStatus("CAN: no frames at " + kbit(at), true);
        continue;
      }
      // The first frame is decoded before the bus is reopened in normal mode, so it is not lost to
      // the reopening.
      handle(*frame);
      if (!heard) {
        heard = true;
        if (!openAt(at, false)) return;
      }
    }
  }

  /// Opens the bus; on failure shows why and pauses before the caller tries again.
  bool openAt(int at, bool listenOnly) {
    try {
      bus->open(at, listenOnly);
      return true;
    } catch (const Error& error) {
      if (stopped()) return false;
      setStatus("CAN: " + std::string(error.what()), true);
      // The result can be ignored: false travels back through `read` to `run`, which checks for a
      // stop itself.
      pause(retrySeconds);
      return false;
    }
  }

  /// Listens at each scan rate for the meter; its rate, or 0 when nothing was recognised or the
  /// source was stopped.
  int scan() {
    std::optional<CANDecoder> trial;
    // Used for matching alone; without a format for the key it stays empty and `isMeter` goes by
    // the identifiers heard.
    if (const auto format = CANFormat::forKey(formatKey)) trial.emplace(*format, idOverride);
    std::vector<std::string> heardOrder;
    std::map<std::string, int> heardCounts;

    for (const int at : scanRates) {
      if (stopped()) return 0;
      setStatus("CAN: listening for a meter at " + kbit(at), false);
      try {
        bus->open(at, true);
      } catch (const Error& error) {
        say("wideband: CAN " + kbit(at) + ": " + error.what());
        // A rate that cannot be opened is skipped and the remaining ones are still tried.
        continue;
      }
      // A receive begun just before the end can overrun it, so 1200 ms with 0.2 s receives takes
      // up to about 1.4 s per rate.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(listenWindowMs.load());
      while (std::chrono::steady_clock::now() < end && !stopped()) {
        const std::optional<CANFrame> frame = bus->receive(scanReceiveSeconds);
        if (!frame) continue;
        const std::string key = heardKey(*frame, at);
        // A new key starts at 0, so it joins the order list once, at its first frame; later frames
        // raise the count.
        if (heardCounts[key]++ == 0) heardOrder.push_back(key);
        if (isMeter(*frame, trial)) {
          // Closed because `read` opens the bus again; the frame that matched is dropped, and
          // later ones settle the layout.
          bus->close();
          return at;
        }
      }
      bus->close();
    }

    if (!heardOrder.empty()) {
      std::string line = "wideband: CAN frames heard but none from a meter this app knows: ";
      for (std::size_t i = 0; i < heardOrder.size(); ++i) {
        if (i > 0) line += ", ";
        line += heardOrder[i] + " x" + std::to_string(heardCounts[heardOrder[i]]);
      }
      say(line);
    }
    return 0;
  }

  bool isMeter(const CANFrame& frame, const std::optional<CANDecoder>& trial) const {
    // The configured identifier outranks the format: its frame settles the rate even if `handle`
    // later finds no layout for it.
    if (idOverride != 0) return frame.id == idOverride;
    if (trial) return trial->matches(frame);
    return CANFormat::forHeard(frame.id, frame.extended).has_value();
  }

  void handle(const CANFrame& frame) {
    std::optional<std::string> found;
    {
      std::lock_guard guard(lock);
      if (!dec) {
        // In "auto" each frame is looked up until one is recognised; otherwise the configured
        // format applies whichever frame comes first.
        const bool byId = formatKey == autoKey;
        const auto layout = byId ? CANFormat::forHeard(frame.id, frame.extended) : CANFormat::forKey(formatKey);
        if (!layout) {
          if (carriesOverride(frame)) unreadable(frame);
          return;
        }
        // Another known meter on the bus must not fix the layout when an identifier is configured.
        if (byId && idOverride != 0 && frame.id != idOverride) return;
        dec.emplace(*layout, idOverride);
        found = "wideband: CAN " + std::string(layout->name) + " (" + std::string(layout->meters) + ") at " +
                kbit(rate) + ", id 0x" + NumberText::hex(dec->id());
      }
      if (const auto result = dec->decode(frame)) {
        // The time and figures change together under the lock, so `reading` cannot mix two frames.
        // A decoded but invalid result also renews the time.
        lastAt = clock();
        lambda = result->lambda;
        afr = result->lambda * Wideband::stoich;
        good = result->valid;
        status = result->status;
      } else if (carriesOverride(frame) && !dec->matches(frame)) {
        // Reached when the decoder does not claim a frame with the configured identifier; other
        // undecoded frames leave the state alone.
        unreadable(frame);
      }
    }
    // Logged after the lock is released, so a log function that calls back into the source cannot
    // deadlock.
    if (found) say(*found);
  }

  bool carriesOverride(const CANFrame& frame) const { return idOverride != 0 && frame.id == idOverride; }

  /// Under the lock: the configured identifier is on the bus, but not in a layout that can be read.
  void unreadable(const CANFrame& frame) {
    const std::string id = "CAN: frames with id 0x" + NumberText::hex(frame.id) + " heard, but ";
    status = dec ? id + "they are not " + std::string(dec->format().name) + " frames"
                 : id + "their format is not known - choose the format in the settings";
    good = false;
  }
};

CANWideband::CANWideband(std::unique_ptr<CANBus> bus, std::optional<std::string> format, int kbps,
                         std::uint32_t id, Log log, bool start, UptimeClock clock)
    : reader_(std::make_shared<Reader>(std::move(bus), [&format] {
        std::string key = LogText::asciiLowercased(LogText::trimmedWhiteSpace(format.value_or("")));
        return key.empty() ? std::string(autoKey) : key;
      }(), kbps, id, std::move(log), std::move(clock))) {
  if (!start) return;
  // The thread holds its own share of the reader, which therefore lives until `run` returns.
  thread_ = std::thread([reader = reader_] {
    nameCurrentThread("wideband can");
    reader->run();
  });
}

CANWideband::~CANWideband() {
  // Must come before the join, which would otherwise wait on a loop that has no reason to end.
  stop();
  if (thread_.joinable()) thread_.join();
}

AFRReading CANWideband::reading() const {
  std::lock_guard guard(reader_->lock);
  const Reader& r = *reader_;
  // The comparison is strict: at an age of exactly 0.5 s the figures are still returned, but not
  // as valid.
  return {r.afr, r.lambda, r.good && r.clock() - r.lastAt < freshSeconds, r.status,
          r.dec ? std::string(r.dec->format().name) : "CAN"};
}

std::optional<std::vector<int>> CANWideband::mtsWords() const { return std::nullopt; }

std::string CANWideband::description() const {
  std::string name;
  {
    std::lock_guard guard(reader_->lock);
    if (reader_->dec) {
      name = reader_->dec->format().name;
    } else if (const auto format = CANFormat::forKey(reader_->formatKey)) {
      name = format->name;
    } else {
      name = "format by id";
    }
  }
  return "CAN wideband (" + name + ") via " + reader_->bus->description();
}

void CANWideband::stop() {
  {
    // Setting the flag under the lock keeps `pause` from testing it and then sleeping through the
    // notification. The shutdown comes last, so a receive it wakes finds the flag already set.
    std::lock_guard guard(reader_->lock);
    reader_->stop = true;
  }
  reader_->stopping.notify_all();
  reader_->bus->shutdown();
}

std::string CANWideband::formatKey() const { return reader_->formatKey; }

int CANWideband::rate() const {
  std::lock_guard guard(reader_->lock);
  return reader_->rate;
}

std::optional<std::string> CANWideband::adapterPath() const {
  // The cast gives null for another kind of bus, which then has no path to report.
  const auto* adapter = dynamic_cast<const SlcanAdapter*>(reader_->bus.get());
  return adapter ? adapter->serialPath() : std::nullopt;
}

}  // namespace vantrel
