#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/ByteLink.h"
#include "sim/SimBroadcast.h"
#include "sim/SimEngine.h"
#include "platform/SerialQueue.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The interface cable with an ECU behind it, simulated, for running without a car. It reads the
/// cable commands written to it, answers them in the cable's reply grammar, and answers ISO 15765
/// requests with the replies of a simulated ECU (SSM2 init and reads, OBD-II modes 01, 03, 04, 07,
/// 09 and 0A) built from a `SimEngine`, framed as the cable frames them.
///
/// While its raw CAN channel is open (from "ato5" until "atc5" or "atz"), the cable passes on what
/// the simulated car broadcasts on its bus by itself (`SimBroadcast`, every 10 ms), stamped with
/// the microseconds since the channel opened, as a real car's bus does.
///
/// Commands are parsed and answered on a queue of its own, "sim openport"; ECU replies follow
/// their request after `replyDelay`. Everything it sends reaches `onBytes` on a second queue,
/// "sim openport rx", in the order it was sent, never on the writer's thread.
class SimOpenPort final : public ByteLink {
 public:
  /// How long the simulated ECU takes to answer a request, in seconds.
  static constexpr double defaultReplyDelay = 0.012;

  /// The CAN id the simulated ECU answers from.
  static constexpr std::uint32_t replyID = 0x7E8;

  /// The firmware line the cable sends for "ati".
  static constexpr std::string_view identification = "ari main code version : 1.17.4877 (simulator)";

  /// A cable whose ECU shows `engine`'s values: memory holds the standard and extended parameters,
  /// then `extra` (the parameters a session chose), then the battery at 0x00001C, a later one
  /// taking an address from an earlier. Addresses no parameter covers read from
  /// `SimEngine::ramBytes`, else as 0.
  explicit SimOpenPort(std::shared_ptr<SimEngine> engine, std::vector<ParamDef> extra = {});

  /// Closes the link (see `close`).
  ~SimOpenPort() override;

  SimOpenPort(const SimOpenPort&) = delete;
  SimOpenPort& operator=(const SimOpenPort&) = delete;

  BytesCallback onBytes() const override;
  void setOnBytes(BytesCallback callback) override;
  /// Stored but never called: the simulated cable is never unplugged.
  EndedCallback onEnded() const override;
  void setOnEnded(EndedCallback callback) override;

  /// Queues the bytes for parsing and returns at once; throws `LinkError::closed` once closed.
  void write(std::span<const std::uint8_t> bytes) override;

  /// Stops the cable: later writes fail, and no `onBytes` call begins once it has returned, not
  /// even for replies already scheduled. Waits for a delivery that is running, except when called
  /// from inside `onBytes`.
  void close() override;

  /// The simulated ECU's reply to the request bytes (the ISO 15765 payload after the CAN id), or
  /// none when it does not answer. Takes the engine's values once.
  std::optional<Bytes> respond(std::span<const std::uint8_t> request);

  const std::shared_ptr<SimEngine>& engine() const { return engine_; }

  /// The delay between a request and the ECU's reply, `defaultReplyDelay` until changed; 0 answers
  /// as soon as the queue gets to it.
  double replyDelay() const { return replyDelay_.load(); }
  void setReplyDelay(double seconds) { replyDelay_.store(seconds); }

  /// The ECU id of the SSM2 init reply, A6 2A 90 40 97 until changed.
  Bytes ecuID() const;
  void setEcuID(Bytes id);
  /// The calibration id of mode 09 PID 04, "AE5T110V" until changed.
  std::string calID() const;
  void setCalID(std::string id);
  /// The calibration verification number of mode 09 PID 06, 6A 8E A8 EC until changed.
  Bytes cvn() const;
  void setCvn(Bytes cvn);
  /// Whether mode 09 is answered at all; otherwise it gets the negative response 7F 09 11.
  bool answersMode09() const;
  void setAnswersMode09(bool answers);

  /// The trouble codes of modes 03 (stored, P0420 at first), 07 (pending, P0301) and 0A
  /// (permanent, none); mode 04 clears the first two for good.
  std::vector<std::uint16_t> stored() const;
  void setStored(std::vector<std::uint16_t> codes);
  std::vector<std::uint16_t> pending() const;
  void setPending(std::vector<std::uint16_t> codes);
  std::vector<std::uint16_t> permanent() const;
  void setPermanent(std::vector<std::uint16_t> codes);

  /// How many SSM2 read requests were answered.
  int ssmReads() const;

  /// The standard parameters whose capability bits the SSM2 init reply clears: "fb_knock" and
  /// "fuel_press".
  static const std::set<std::string, std::less<>>& absent();

 private:
  /// One byte of the simulated memory: the parameter that covers it and the byte's position in it.
  struct Cell {
    std::size_t param;  // index into params_
    int position;
  };

  void parseCommands();
  void handle(const std::string& line, const std::vector<std::string_view>& words, Bytes data);
  void deliver(Bytes bytes);  // to `onBytes`, on the second queue
  void sendMessage(int channel, std::uint8_t status, std::uint32_t timeUS, std::uint32_t canID,
                   std::span<const std::uint8_t> data);
  /// Opens or closes the raw CAN channel as the command `verb` asks; others leave it be.
  void followTap(std::string_view verb);
  void broadcastRound();
  void sendISO15765(std::uint32_t canID, const Bytes& reply);
  std::uint8_t memoryByte(std::uint32_t address, const ChannelValues& values) const;
  Bytes initReply() const;  // under lock_

  std::shared_ptr<SimEngine> engine_;
  std::vector<ParamDef> params_;
  std::map<std::uint32_t, Cell> memory_;
  std::atomic<double> replyDelay_{defaultReplyDelay};
  std::atomic<bool> closed_{false};

  Bytes buf_;  // touched on queue_ only, as are the three below
  SerialQueue::Timer broadcast_;  // runs while the raw CAN channel is open
  SimBroadcast bus_;
  double tapOpenedAt_ = 0;  // uptime

  mutable std::mutex lock_;
  BytesCallback onBytes_;  // guarded by lock_, as is everything down to the queues
  EndedCallback onEnded_;
  int ssmReads_ = 0;
  std::vector<std::uint16_t> stored_{0x0420};
  std::vector<std::uint16_t> pending_{0x0301};
  std::vector<std::uint16_t> permanent_;
  Bytes ecuID_{0xA6, 0x2A, 0x90, 0x40, 0x97};
  std::string calID_ = "AE5T110V";
  Bytes cvn_{0x6A, 0x8E, 0xA8, 0xEC};
  bool answersMode09_ = true;

  // Last, so they stop before anything their work touches goes away.
  SerialQueue out_{"sim openport rx"};
  SerialQueue queue_{"sim openport"};
};

}  // namespace vantrel
