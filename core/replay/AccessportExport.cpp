#include "replay/AccessportExport.h"

#include <string_view>

#include "platform/LogText.h"
#include "replay/Accessport.h"
#include "replay/LogSummary.h"

namespace vantrel::AccessportExport {
namespace {

/// `field` without the blanks and double quotes at its ends, in any mix.
std::string_view trimmedOfBlanksAndQuotes(std::string_view field) {
  for (;;) {
    const std::string_view blanksOff = LogText::trimmedBlanks(field);
    std::string_view quotesOff = blanksOff;
    while (quotesOff.starts_with('"')) quotesOff.remove_prefix(1);
    while (quotesOff.ends_with('"')) quotesOff.remove_suffix(1);
    if (quotesOff.size() == field.size()) return field;
    field = quotesOff;
  }
}

const std::string* infoField(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    if (trimmedOfBlanksAndQuotes(field).starts_with("AP Info:")) return &field;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> Datalog::apInfo() const {
  const std::string* field = infoField(head);
  if (field == nullptr) return std::nullopt;
  return "\"" + std::string(trimmedOfBlanksAndQuotes(*field)) + "\"";
}

std::optional<Datalog> readDatalog(const std::filesystem::path& folder) {
  for (auto& file : LogSummary::logFiles(folder)) {
    const auto line = firstLine(file);
    if (!line) continue;
    auto fields = LogText::splitCSV(*line);
    if (infoField(fields) != nullptr) return Datalog{std::move(file), std::move(fields)};
  }
  return std::nullopt;
}

}  // namespace vantrel::AccessportExport
