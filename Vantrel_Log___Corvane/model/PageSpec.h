#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <QUuid>

namespace vantrel {

/// One gauge of a user page: the channel it shows, in one of three styles, two sizes and seven
/// colour words. In memory the words are always words of their lists, in lower case.
struct GaugeSpec {
  static constexpr std::array<std::string_view, 3> styles = {"number", "bar", "round"};
  static constexpr std::array<std::string_view, 2> sizes = {"small", "big"};
  static constexpr std::array<std::string_view, 7> colors = {"auto", "cyan", "pink", "white", "green", "amber", "red"};

  QUuid id = QUuid::createUuid();  ///< identity in memory only; never written to the file
  std::string key;                 ///< the channel key, letter case as written
  std::string style = "number";
  std::string size = "small";
  std::string color = "auto";  ///< "auto" keeps the channel's own accent colour

  bool operator==(const GaugeSpec&) const = default;
};

/// A named group of gauges on a user page.
struct GroupSpec {
  QUuid id = QUuid::createUuid();
  std::string name;  ///< never empty
  std::vector<GaugeSpec> gauges;

  bool operator==(const GroupSpec&) const = default;
};

/// One user page: a name on its tab and its groups in display order.
struct PageSpec {
  QUuid id = QUuid::createUuid();
  std::string name;  ///< never empty
  std::vector<GroupSpec> groups;

  bool operator==(const PageSpec&) const = default;
};

}  // namespace vantrel
