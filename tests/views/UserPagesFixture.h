#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QMenu>
#include <QStringList>

#include <gtest/gtest.h>

#include "model/AppModel.h"
#include "model/PageSpec.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"

namespace vantrel::test {

/// A model in a fresh HOME whose user pages a test sets, saved to "pages.txt" as an edit would.
class UserPagesTest : public testing::Test {
 protected:
  UserPagesTest() : model_(std::make_unique<AppModel>(fakes_.services())) {}

  /// Makes `pages` the user pages, saved, and shows the user page `shown` (0 the first).
  void showPages(std::vector<PageSpec> pages, std::size_t shown = 0) {
    model_->storePages(std::move(pages));
    model_->selectPage(2 + static_cast<std::int64_t>(shown));
  }
  const std::vector<PageSpec>& pages() const { return model_->state().pages; }
  std::string pagesFile() const { return home_.folder().read("Documents/Vantrel Log/pages.txt"); }

  static GaugeSpec gauge(std::string key, std::string style = "number", std::string size = "small",
                         std::string color = "auto") {
    return {.key = std::move(key), .style = std::move(style), .size = std::move(size), .color = std::move(color)};
  }
  static GroupSpec group(std::string name, std::vector<GaugeSpec> gauges = {}) {
    return {.name = std::move(name), .gauges = std::move(gauges)};
  }
  static PageSpec page(std::string name, std::vector<GroupSpec> groups = {}) {
    return {.name = std::move(name), .groups = std::move(groups)};
  }
  /// The keys of each group of user page `index`.
  std::vector<std::vector<std::string>> keysOf(std::size_t index = 0) const {
    std::vector<std::vector<std::string>> keys;
    for (const GroupSpec& g : pages().at(index).groups) {
      keys.emplace_back();
      for (const GaugeSpec& one : g.gauges) keys.back().push_back(one.key);
    }
    return keys;
  }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

/// The texts of a menu's items in order, a separator as "-".
inline QStringList itemTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

/// The item reached through the submenus `path` names; null when one is missing.
inline QAction* menuItem(const QMenu& menu, const QStringList& path) {
  const QMenu* current = &menu;
  QAction* found = nullptr;
  for (const QString& text : path) {
    if (!current) return nullptr;
    found = nullptr;
    for (QAction* action : current->actions()) {
      if (action->text() == text) found = action;
    }
    if (!found) return nullptr;
    current = found->menu();
  }
  return found;
}

}  // namespace vantrel::test
