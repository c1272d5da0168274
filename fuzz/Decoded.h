#pragma once

#include <optional>
#include <string_view>

#include "platform/Error.h"

namespace vantrel::fuzz {

/// What `Value::decode` makes of the text; none when it refuses it with an error, as it may.
template <class Value>
std::optional<Value> decoded(std::string_view json) {
  try {
    return Value::decode(json);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace vantrel::fuzz
