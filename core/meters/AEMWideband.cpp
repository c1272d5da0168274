#include "meters/AEMWideband.h"

#include <array>

#include "platform/NumberText.h"

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 5> faultWords = {"warm", "err", "fault", "no-sensor", "nosensor"};

bool isLineEnd(std::uint8_t byte) { return byte == 0x0D || byte == 0x0A; }

/// Printable ASCII or a tab: what a gauge's line is made of.
bool isLineByte(std::uint8_t byte) { return (byte >= 0x20 && byte < 0x7F) || byte == 0x09; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

/// The next field of `rest`, which is advanced past it; empty when no field is left.
std::string_view nextField(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && isSeparator(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !isSeparator(rest[end])) ++end;
  const std::string_view field = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return field;
}

/// The field's number when it has a point and only the characters of "0123456789.+-eE".
std::optional<double> lineNumber(std::string_view field) {
  bool point = false;
  for (const char c : field) {
    if (c == '.') {
      point = true;
    } else if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  return point ? NumberText::parseDecimal(field) : std::nullopt;
}

bool beginsWithFaultWord(std::string_view field) {
  for (const std::string_view word : faultWords) {
    if (field.size() < word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      const char c = field[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == word[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

AEMWideband::AEMWideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::aem, std::move(port), std::move(clock)) {}

std::string AEMWideband::name() const { return unit_.empty() ? std::string("AEM") : "AEM (" + unit_ + ")"; }

ParseStep AEMWideband::parse(ByteCursor& cursor) {
  const auto rest = cursor.bytes.subspan(cursor.position);
  // What a feed carries over from the last one is an unfinished line (or the tail the buffer bound
  // kept of it): it holds no line end, so a long line is searched once, not at every feed.
  std::size_t end = cursor.position == 0 ? carriedBytes() : 0;
  while (end < rest.size() && !isLineEnd(rest[end])) ++end;
  if (end == rest.size()) return ParseStep::needMoreBytes;
  cursor.position += end + 1;

  const auto line = rest.first(end);
  if (line.empty() || line.size() > maxLineBytes) return ParseStep::consumed;
  for (const std::uint8_t byte : line) {
    if (!isLineByte(byte)) return ParseStep::consumed;
  }
  if (skipLine_) {
    skipLine_ = false;
  } else {
    // Only printable ASCII is left, so the bytes are already the line's UTF-8 text.
    readLine(std::string_view(reinterpret_cast<const char*>(line.data()), line.size()));
  }
  return ParseStep::consumed;
}

void AEMWideband::readLine(std::string_view line) {
  const std::string_view text = trimmed(line);
  std::string_view rest = text;
  const std::string_view first = nextField(rest);
  if (first.empty()) return;

  const std::optional<double> number = lineNumber(first);
  if (!number) {
    if (text.starts_with("--")) {
      countFrame();
      fault("gauge shows " + std::string(text) + " (full lean or no sensor)");
    }
    return;
  }

  countFrame();
  for (std::string_view field = nextField(rest); !field.empty(); field = nextField(rest)) {
    if (beginsWithFaultWord(field)) {
      fault("gauge says " + std::string(field));
      return;
    }
  }
  const double x = *number;
  if (x >= 0.3 && x < 3.0) {
    unit_ = "lambda";
    gotReading(x, Wideband::stoich * x);
  } else if (x >= 5.0 && x <= 30.0) {
    unit_ = "AFR";
    gotReading(x / Wideband::stoich, x);
  } else {
    fault(std::string(first) + " is no air/fuel reading");
  }
}

}  // namespace vantrel
