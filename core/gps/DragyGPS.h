#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "gps/BluetoothCentral.h"
#include "gps/GpsSource.h"
#include "gps/UBX.h"
#include "platform/SerialQueue.h"
#include "platform/TraceLog.h"
#include "platform/Uptime.h"

namespace vantrel {

/// The GPS source of a Dragy GPS meter over Bluetooth LE: it finds the meter, links to it, answers
/// its handshake, asks for the fix rate, takes in the receiver's UBX stream and keeps the newest fix,
/// the measured rate and a status line. It never pushes: readers ask. Everything it does is traced
/// to "gps.log" in the data folder.
///
/// Every radio event, every delayed step and the stream intake run on the object's serial queue
/// "dragy"; the `GpsSource` members may be called from any thread and only take the lock.
///
/// Finding a meter: scanning starts when the radio reports that it is on. A meter heard weaker than
/// `minRSSI` is never linked to (a note every 10 s at most). The remembered meter (`knownID`, or the
/// one linked last) is linked to at once. With no meter remembered, the first meter heard is adopted
/// and handed to `remember`. With one remembered, another meter is never adopted on its own: at a
/// strip that would record another car's runs. The driver waits and says which meter it hears.
///
/// After the link: characteristics FD01 (commands), FD02 (the stream), FD03 (handshake), FD04
/// (battery), FD05 (a second stream); FD02 and FD04 are subscribed, FD03's challenge is read and
/// answered, and the rate command is written. Three links in a row lost before the handshake end
/// all trying; the link type alternates after every second such loss of one type.
class DragyGPS final : public GpsSource, private BluetoothCentral::Delegate {
 public:
  using Bytes = UBX::Bytes;
  using CentralFactory = std::function<std::unique_ptr<BluetoothCentral>(BluetoothCentral::Delegate&)>;
  /// Runs `work` (which is safe to run from any thread) no earlier than `seconds` from now.
  using Delay = std::function<void(double seconds, std::function<void()> work)>;

  /// Stream counters of the receiver's bytes.
  struct Tally {
    std::int64_t pieces = 0;    ///< stream values taken in
    std::int64_t bytes = 0;     ///< bytes in those values
    std::int64_t frames = 0;    ///< whole UBX frames with a correct checksum, of any class
    std::int64_t pvt = 0;       ///< whole NAV-PVT messages that gave a fix
    std::int64_t unframed = 0;  ///< bytes thrown away without becoming part of a whole frame
    std::int64_t heads = 0;     ///< valid NAV-PVT heads salvaged
    std::int64_t rejected = 0;  ///< candidate heads thrown away by the salvager

    Tally& operator+=(const Tally& other);
    bool operator==(const Tally&) const = default;
  };

  /// What the driver takes from around it; tests pin time with a settable clock and delays.
  struct Surroundings {
    UptimeClock clock = uptime;  ///< every interval, age and deadline
    Delay delay;                 ///< empty: the queue's own timers
    std::filesystem::path log;   ///< empty: "gps.log" in the data folder
  };

  /// The weakest and strongest minimum signal.
  static constexpr int weakestMinRSSI = -100;
  static constexpr int strongestMinRSSI = -40;
  /// A link that came up and was not answered is kept this long before it is dropped on stop.
  static constexpr double startUpGrace = 4.0;
  /// Characteristic values written to the trace per link.
  static constexpr int loggedValuesPerLink = 40;

  /// A driver for the meter `knownID` (none or empty: no meter remembered yet) at `hz` (10 asks for
  /// 10 Hz, anything else for 25 Hz), linking only to meters at least `minRSSI` dBm strong (clamped
  /// to -100 .. -40; none reads `minRSSIFromSettings`). `remember` receives the identifier of a
  /// newly adopted meter, on the queue. The central is made last, with this object as its delegate;
  /// nothing starts until it reports the radio on.
  DragyGPS(const CentralFactory& makeCentral, std::optional<std::string> knownID, int hz,
           std::optional<int> minRSSI, std::function<void(const std::string&)> remember,
           Surroundings surroundings);
  DragyGPS(const CentralFactory& makeCentral, std::optional<std::string> knownID, int hz,
           std::optional<int> minRSSI, std::function<void(const std::string&)> remember);
  /// Ends the queue, then the central. A link still inside its stop grace is dropped now.
  ~DragyGPS() override;
  DragyGPS(const DragyGPS&) = delete;
  DragyGPS& operator=(const DragyGPS&) = delete;

  std::optional<UBX::Fix> currentFix() const override;
  bool isFresh() const override;
  bool linked() const override;
  std::string status() const override;
  double currentRate() const override;
  /// Queues the shutdown and returns at once: scanning stops, and the link drops once its start-up
  /// grace has passed.
  void stop() override;

  /// Seconds a link that came up but was not answered yet still needs before it may be dropped:
  /// 4 s after it came up, at most 4; 0 without a link or once answered. Waits for the queue.
  double linkGrace();

  /// Waits until everything queued so far has run.
  void sync();

  /// The minimum signal from "dragy_min_rssi" in the data folder's "settings.txt": a whole number
  /// (sign allowed, blanks and tabs around it ignored) clamped to -100 .. -40; the key's default
  /// without one.
  static int minRSSIFromSettings();

  /// "fix 3, 14 sats, ±1.2 m", with ", 61.24 mph" when the speed is a number.
  static std::string fixDescription(const UBX::Fix& fix);

  /// Each byte as two upper-case hexadecimal digits, without separators.
  static std::string hexBytes(UBX::ByteSpan bytes);

 private:
  // Radio events, from any thread: each is moved onto the queue.
  void stateChanged(BluetoothState state) override;
  void discovered(const BluetoothAdvertisement& advertisement) override;
  void connected(const std::string& peripheral) override;
  void connectFailed(const std::string& peripheral, const std::optional<BluetoothError>& error) override;
  void disconnected(const std::string& peripheral, const std::optional<BluetoothError>& error) override;
  void servicesDiscovered(const std::string& peripheral, const std::vector<std::string>& services) override;
  void characteristicsDiscovered(const std::string& peripheral, const std::string& service,
                                 const std::vector<BluetoothCharacteristic>& characteristics) override;
  void notificationStateChanged(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                                const std::optional<BluetoothError>& error) override;
  void valueWritten(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                    const std::optional<BluetoothError>& error) override;
  void valueUpdated(const std::string& peripheral, const BluetoothCharacteristic& characteristic,
                    const std::optional<Bytes>& value, ValueKind kind,
                    const std::optional<BluetoothError>& error) override;
  void note(const std::string& text) override;

  /// Runs `work` on the queue, only while `peripheral` is the meter being linked.
  void onPeripheral(const std::string& id, std::function<void()> work);
  /// Runs `work` on the queue after `seconds`, only while `attempt` is still `generation`.
  void afterInAttempt(double seconds, int generation, std::function<void()> work);
  void after(double seconds, std::function<void()> work);

  // The radio side, on the queue.
  void handleStateChange(BluetoothState state);
  void startScan();
  void scanHint();
  void handleDiscovery(const BluetoothAdvertisement& advertisement);
  void connect(const std::string& id);
  void handleConnected();
  void handleConnectFailure(const std::optional<BluetoothError>& error);
  void handleDisconnect(const std::optional<BluetoothError>& error);
  void handleServices(const std::vector<std::string>& services);
  void discoverCharacteristics(const std::vector<BluetoothCharacteristic>& characteristics);
  void handleNotificationState(const BluetoothCharacteristic& characteristic,
                               const std::optional<BluetoothError>& error);
  void subscriptionTimeout();
  void readChallenge();
  void handleValue(const BluetoothCharacteristic& characteristic, const std::optional<Bytes>& value,
                   ValueKind kind, const std::optional<BluetoothError>& error);
  void handleChallenge(const Bytes& challenge);
  void write(const Bytes& bytes, const std::string& key);
  void handleWriteResult(const BluetoothCharacteristic& characteristic, const std::optional<BluetoothError>& error);
  void checkRateFits();
  void checkSilence();
  void shutdown();
  double graceNow() const;
  void stopScanning();
  void setLinked(bool linked);

  // The stream side, on the queue.
  void ingest(const Bytes& value);
  void publish(const UBX::Fix& fix, std::string_view word);
  void scheduleReport(int seconds, int generation);
  void report(int seconds);
  bool hasFreshFix() const;

  void logLine(std::string_view text);
  void setStatus(std::string text);

  const UptimeClock clock_;
  const TraceLog trace_;
  const std::function<void(const std::string&)> remember_;
  const std::optional<std::string> knownID_;
  const UBX::Command rateCommand_;
  const int minRSSI_;
  Delay delay_;

  // Guarded by `lock_`: read by the logger and the application.
  mutable std::mutex lock_;
  std::optional<UBX::Fix> fix_;
  double lastFrame_;
  int frames_ = 0;
  double rateStart_;
  double rate_ = 0;
  std::string status_ = "GPS: starting";
  bool linked_ = false;

  // The queue's own.
  std::optional<std::string> peripheral_;
  std::map<std::string, BluetoothCharacteristic> chars_;
  Bytes buffer_;
  bool awaitingChallenge_ = false;
  bool awaitingSubscription_ = false;
  bool streaming_ = false;
  bool stopped_ = false;
  bool triedWaking_ = false;
  int pendingServices_ = 0;
  int attempt_ = 0;
  std::optional<double> answeredAt_;
  std::optional<double> linkUpAt_;
  bool useLowLatency_ = true;
  int lowLatencyFailures_ = 0;
  int defaultLinkFailures_ = 0;
  Tally tally_;
  Tally total_;
  int logged_ = 0;
  UBX::HeadSalvager salvager_;
  UBX::PositionSpeed speedFromPosition_;
  std::optional<std::uint32_t> lastTOW_;
  double lastWhole_;
  double scanStarted_;
  std::set<std::string> ignored_;
  std::optional<std::uint8_t> lastFixType_;
  int unanswered_ = 0;
  bool givenUp_ = false;
  double lastWeakNote_;
  std::optional<std::string> using_;
  std::optional<std::string> pendingCancel_;  // a peripheral whose link drops when its grace ends

  // Work on the queue uses every field above: it is stopped before they go. Shared so that delayed
  // work held elsewhere can find out whether the queue still exists.
  std::shared_ptr<SerialQueue> queue_ = std::make_shared<SerialQueue>("dragy");
  std::unique_ptr<BluetoothCentral> central_;
};

}  // namespace vantrel
