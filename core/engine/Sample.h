#pragma once

#include "settings/ChannelValues.h"

namespace vantrel {

/// One poll result, built by the poll cycle of a live session and by replay alike.
struct Sample {
  double time = 0;       ///< seconds of uptime since the session's poll loop began
  ChannelValues values;  ///< every value of this moment, by channel key
  bool replyOK = false;  ///< the ECU's replies of this read were all clean
};

}  // namespace vantrel
