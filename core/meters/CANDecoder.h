#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/CANFrame.h"
#include "meters/CANFormat.h"

namespace vantrel {

/// Reads the frames of one CAN wideband layout: turns each data frame into a lambda, whether it is
/// a reading to trust, and a short status for the user. MoTeC's state frames and Bosch's status
/// frames only update the decoder; their news shows in the next data frame's result.
///
/// Used by one thread at a time (the CAN wideband source calls it under its own lock).
class CANDecoder {
 public:
  /// What one data frame says.
  struct Result {
    /// The lambda the frame carries, also when the result is not valid.
    double lambda = 0;
    /// The frame is a reading in range that the meter vouches for.
    bool valid = false;
    std::string status;

    bool operator==(const Result&) const = default;
  };

  /// A decoder of `format` reading identifier `id`; 0 means the format's own identifier.
  explicit CANDecoder(const CANFormat& format, std::uint32_t id = 0);

  const CANFormat& format() const { return format_; }
  /// The identifier this decoder reads.
  std::uint32_t id() const { return id_; }
  /// The sensor state of the last MoTeC state frame; -1 until one came.
  int state() const { return state_; }
  /// Bit 0 of the last Bosch status frame; -1 until one came.
  int ok() const { return ok_; }

  /// Whether a frame with this identifier belongs to this decoder: its data frame, or for Bosch
  /// also its status frame (at the decoder's identifier + 4).
  bool matches(std::uint32_t id, bool extended) const;
  bool matches(const CANFrame& frame) const { return matches(frame.id, frame.extended); }

  /// The frame's reading; none when it is not this decoder's data frame (other identifier, other
  /// width, too few bytes) and for the state and status frames that only update the decoder.
  std::optional<Result> decode(const CANFrame& frame);

 private:
  enum class Layout { aem, haltech, ecumaster, spartan, link, motec, ecotrons, zeitronix, bosch, rusefi, unknown };

  Result aem(const CANFrame& frame) const;
  Result haltech(const CANFrame& frame) const;
  Result ecumaster(const CANFrame& frame) const;
  Result spartan(const CANFrame& frame) const;
  Result link(const CANFrame& frame) const;
  std::optional<Result> motec(const CANFrame& frame);
  Result ecotrons(const CANFrame& frame) const;
  Result zeitronix(const CANFrame& frame) const;
  std::optional<Result> bosch(const CANFrame& frame);
  Result rusefi(const CANFrame& frame) const;

  CANFormat format_;
  Layout layout_;
  std::uint32_t id_;
  int state_ = -1;
  int ok_ = -1;
};

}  // namespace vantrel
