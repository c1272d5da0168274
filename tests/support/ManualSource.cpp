/*
 * Cuts an HTML page into parts and reduces markup to plain text with string searches and regular
 * expressions.
 */
#include "support/ManualSource.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ResourceFolder.h"

namespace vantrel::test {

std::string manualSource() {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(resourceFile("help.html"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string chapter(const std::string& html, const std::string& id) {
  const std::size_t from = html.find("id=\"" + id + "\"");
  if (from == std::string::npos) return {};
  // The search starts inside the element's own tag, so its own "<h2" is already behind. Without a
  // later heading, the oversized length makes `substr` run to the end.
  return html.substr(from, html.find("<h2", from) - from);
}

std::string section(const std::string& html, const std::string& id) {
  const std::size_t from = html.find("id=\"" + id + "\"");
  if (from == std::string::npos) return {};
  // npos is the largest value, so a heading that is found wins over one that is not.
  const std::size_t end = std::min(html.find("<h2", from), html.find("<h3", from));
  return html.substr(from, end - from);
}

std::string collapsed(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A blank is only noted here and written before the next visible character, which drops it
      // at both ends.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string visibleText(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex(R"(<!--[\s\S]*?-->)"), " ");
  // Must precede the removal of tags, which would leave the style and script contents behind as
  // text.
  text = std::regex_replace(text, std::regex(R"(<(style|script)[\s\S]*?</\1>)"), " ");
  text = std::regex_replace(text, std::regex(R"(<[^>]*>)"), " ");
  // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" and is not decoded a second time to "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string_view(entity).size(), character);
    }
  }
  return collapsed(text);
}

}  // namespace vantrel::test
