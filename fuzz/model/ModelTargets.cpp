// The application's hand-editable files: the gauge pages of "pages.txt" and the MAIN board's tile
// order of "layout.txt". Each is read, rewritten the way the program writes it, and read back.

#include <algorithm>
#include <set>
#include <span>

#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "model/LayoutFile.h"
#include "model/PagesFile.h"
#include "platform/LogText.h"

namespace vantrel::fuzz {
namespace {

bool isWordOf(std::string_view word, std::span<const std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

// ---- pages.txt: pages with names and words of their lists, equal after a rewrite ---------------

/// The pages as the file can say them: names, keys and words, without the identities in memory.
std::string described(const std::vector<PageSpec>& pages) {
  std::string text;
  for (const PageSpec& page : pages) {
    text += "page[" + page.name + "]";
    for (const GroupSpec& group : page.groups) {
      text += "group[" + group.name + "]";
      for (const GaugeSpec& gauge : group.gauges) {
        text += "gauge[" + gauge.key + "|" + gauge.style + "|" + gauge.size + "|" + gauge.color + "]";
      }
    }
  }
  return text;
}

void pagesText(Input input) {
  static const ScratchFile file("pages.txt");
  file.write(input);
  PagesFile pages(file.path().parent_path());
  const std::vector<PageSpec> read = pages.loadPages();
  for (const PageSpec& page : read) {
    check(!page.name.empty(), "pages have names");
    for (const GroupSpec& group : page.groups) {
      check(!group.name.empty(), "groups have names");
      for (const GaugeSpec& gauge : group.gauges) {
        check(!gauge.key.empty() && isWordOf(gauge.style, GaugeSpec::styles) && isWordOf(gauge.size, GaugeSpec::sizes) &&
                  isWordOf(gauge.color, GaugeSpec::colors),
              "a gauge has a key and words of their lists");
      }
    }
  }
  pages.savePages(read);
  check(described(PagesFile(file.path().parent_path()).loadPages()) == described(read),
        "a page list reads back equal after a rewrite");
}

std::vector<Bytes> pagesSeeds() {
  return {bytes("# Vantrel Log gauge pages\n\npage Track Day\n  group Engine\n    gauge rpm round big amber\n"
                "    gauge boost bar\n  group Fuel\n    gauge afr NUMBER Small CYAN\n"),
          bytes("gauge orphan\n\tgroup  Lone  Group \r\npage\npage Caf\xe9 \xb0\x46\n    gauge x y z w v\n#page no\n")};
}

const Registration pagesRegistration{{"pages-txt", "model", pagesText, pagesSeeds}};

// ---- layout.txt: trimmed keys, equal after a rewrite, and an order of the defaults ---------------

void layoutText(Input input) {
  static const ScratchFile file("layout.txt");
  static const std::vector<std::string> defaults = {"rpm", "boost", "afr", "fbk", "iam", "coolant", "boost"};
  file.write(input);
  LayoutFile layout(file.path().parent_path());
  const auto keys = layout.readKeys();
  if (!keys) return;
  for (const std::string& key : *keys) {
    check(!key.empty() && LogText::trimmedBlanks(key) == key && splitLines(key).size() == 1, "keys are trimmed lines");
  }
  layout.save(*keys);
  check(layout.readKeys() == keys, "a layout reads back equal after a rewrite");

  const auto order = LayoutFile::arrange(*keys, defaults);
  const std::set<std::string> unique(defaults.begin(), defaults.end());
  check(order.size() == unique.size() && std::set<std::string>(order.begin(), order.end()) == unique,
        "the board shows each default tile once");
}

std::vector<Bytes> layoutSeeds() {
  return {bytes("  boost\t\r\nxyz\r\n\r\nfbk\r\nboost\r\nrpm"), bytes("afr\ncoolant\n\xe2\x80\xa8iam\n\xff\n")};
}

const Registration layoutRegistration{{"layout-txt", "model", layoutText, layoutSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
