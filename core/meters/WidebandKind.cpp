/*
 * Looks up and lists the meter kinds by walking the constant table, so a kind added there is found
 * here without further change.
 */
#include "meters/WidebandKind.h"

namespace vantrel {

const std::string& WidebandKind::keyList() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::string list = [] {
    std::string joined;
    for (const WidebandKind& kind : all) {
      if (!joined.empty()) joined += ", ";
      joined += kind.key;
    }
    return joined;
  }();
  return list;
}

std::optional<WidebandKind> WidebandKind::forKey(std::string_view value) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  std::string lower(value);
  for (char& c : lower) {
    // Only ASCII letters change, whatever the locale: " AEM\t" becomes "aem".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const WidebandKind& kind : all) {
    if (kind.key == lower) return kind;
  }
  return std::nullopt;
}

}  // namespace vantrel
