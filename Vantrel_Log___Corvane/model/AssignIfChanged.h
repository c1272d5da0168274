#pragma once

#include <utility>

namespace vantrel {

/// Stores `value` in `field` only when they differ; true when it did. The models signal a change
/// only when this says one happened, so an equal write redraws nothing.
template <class T>
bool assignIfChanged(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace vantrel
