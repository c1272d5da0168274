#include "support/ManualSource.h"

#include <fstream>
#include <sstream>

#include "platform/ResourceFolder.h"

namespace vantrel::test {

std::string manualSource() {
  std::ifstream in(resourceFile("help.html"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string chapter(const std::string& html, const std::string& id) {
  const std::size_t from = html.find("id=\"" + id + "\"");
  if (from == std::string::npos) return {};
  return html.substr(from, html.find("<h2", from) - from);
}

}  // namespace vantrel::test
