/*
 * Joins a footer's parts in order; no break comes before the first text.
 */
#include "model/FooterText.h"

namespace vantrel {

std::string FooterText::text() const {
  std::string whole;
  for (const Part& part : parts) {
    if (part.start != Part::Start::after && !whole.empty()) whole += '\n';
    whole += part.text;
  }
  return whole;
}

}  // namespace vantrel
