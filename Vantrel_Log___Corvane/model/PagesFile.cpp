/*
 * Turns the text of the pages file into nested page, group and gauge structs and back again. The
 * parser works line by line and appends to the last page and group built so far, so the order of
 * lines alone sets the nesting. `loadPages` records whether the file was unreadable and
 * `savePages` obeys that, so loading must come before the first save. Writing starts from the
 * structs alone, so comments a user added by hand do not survive a save.
 */
#include "model/PagesFile.h"

#include <algorithm>

#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel {

namespace {

// The word in lower case when it is one of `words`, else the list's first word (the default).
template <std::size_t N>
std::string wordOf(const std::vector<std::string>& words, std::size_t index,
                   const std::array<std::string_view, N>& allowed) {
  // Words count by position, not by meaning. "gauge rpm big" gives style "number", because "big"
  // is no style, and size "small", because there is no third word.
  if (index < words.size()) {
    const std::string lower = LogText::asciiLowercased(words[index]);
    if (std::find(allowed.begin(), allowed.end(), lower) != allowed.end()) return lower;
  }
  return std::string(allowed.front());
}

// The reference points into the vector, so it is good only until the next page is added.
PageSpec& currentPage(std::vector<PageSpec>& pages) {
  if (pages.empty()) pages.push_back(PageSpec{.name = "Page 1"});
  return pages.back();
}

GroupSpec& currentGroup(std::vector<PageSpec>& pages) {
  PageSpec& page = currentPage(pages);
  if (page.groups.empty()) page.groups.push_back(GroupSpec{.name = "Group 1"});
  return page.groups.back();
}

void addGauge(std::vector<PageSpec>& pages, std::string_view rest) {
  // The group is fetched before the words are checked, so a lone "gauge" line adds no gauge but
  // can still create "Page 1" and "Group 1".
  GroupSpec& group = currentGroup(pages);
  const std::vector<std::string> words = PagesFile::splitWords(rest);
  if (words.empty()) return;
  group.gauges.push_back(GaugeSpec{.key = words[0],
                                   .style = wordOf(words, 1, GaugeSpec::styles),
                                   .size = wordOf(words, 2, GaugeSpec::sizes),
                                   .color = wordOf(words, 3, GaugeSpec::colors)});
}

}  // namespace

PagesFile::PagesFile(const std::filesystem::path& folder) : file_(folder / fileName) {}

std::vector<PageSpec> PagesFile::loadPages() {
  const ConfigFile::Contents contents = ConfigFile::read(path());
  // A missing file does not count as unreadable, so a later save may create it.
  unreadable_ = !contents.text && !contents.missing;
  return contents.text ? parsePages(*contents.text) : std::vector<PageSpec>{};
}

void PagesFile::savePages(const std::vector<PageSpec>& pages) {
  if (unreadable_) return;
  file_.save([&] { return pagesText(pages); });
}

std::vector<PageSpec> PagesFile::parsePages(std::string_view text) {
  std::vector<PageSpec> pages;
  for (const std::string_view untrimmed : splitLines(text)) {
    const std::string_view line = LogText::trimmedBlanks(untrimmed);
    // A '#' further along is ordinary text: "page #2" names a page "#2".
    if (line.empty() || line.front() == '#') continue;
    // Only a blank ends the keyword: "page\tName" is no page line.
    const std::size_t blank = line.find(' ');
    // Without a blank, `blank` is npos and the substring is the whole line, so a bare "page" is
    // still a keyword.
    const std::string keyword = LogText::asciiLowercased(line.substr(0, blank));
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : LogText::trimmedBlanks(line.substr(blank + 1));
    // An unnamed page or group is numbered by its place, so an unnamed page after two others
    // becomes "Page 3". Lines with other keywords are passed over.
    if (keyword == "page") {
      pages.push_back(PageSpec{
          .name = rest.empty() ? "Page " + std::to_string(pages.size() + 1) : std::string(rest)});
    } else if (keyword == "group") {
      PageSpec& page = currentPage(pages);
      page.groups.push_back(GroupSpec{
          .name = rest.empty() ? "Group " + std::to_string(page.groups.size() + 1) : std::string(rest)});
    } else if (keyword == "gauge") {
      addGauge(pages, rest);
    }
  }
  return pages;
}

std::vector<std::string> PagesFile::splitWords(std::string_view text) {
  std::vector<std::string> words;
  for (const std::string_view word : LogText::words(text, " \t")) words.emplace_back(word);
  return words;
}

std::string PagesFile::pagesText(const std::vector<PageSpec>& pages) {
  std::string text =
      "# Vantrel Log - extra dashboard pages. MAIN is built in and is not here.\n"
      "# page <name> / group <name> / gauge <key> [number|bar|round] [small|big] "
      "[auto|cyan|pink|white|green|amber|red]\n"
      "# Edited from the screen (tap a gauge, + GAUGE, the ... menus) or by hand; read when the app starts.\n";
  for (const PageSpec& page : pages) {
    text += "\npage " + LogText::withBreaksAsBlanks(page.name) + "\n";
    for (const GroupSpec& group : page.groups) {
      text += "  group " + LogText::withBreaksAsBlanks(group.name) + "\n";
      for (const GaugeSpec& gauge : group.gauges) {
        // All four words are written, defaults included, because the reader goes by position. The
        // key is written as it is, so it must hold no blank or tab, or its tail would be read as
        // the style.
        text += "    gauge " + gauge.key + " " + gauge.style + " " + gauge.size + " " + gauge.color + "\n";
      }
    }
  }
  return text;
}

}  // namespace vantrel
