/*
 * Builds the editing menu of one gauge out of the model's pages and writes each choice back to
 * them. The gauge is held by page index and id, and its position is looked up anew for every
 * rebuild and every edit, since other changes may have shifted it. Edits run through one helper
 * that works on a copy of the pages and stores it only if the edit succeeded. Board changes
 * reported by the model cause the whole column to be rebuilt, so no row is ever updated in place.
 */
#include "views/boards/GaugeMenu.h"

#include <algorithm>

#include <QLabel>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/boards/MenuRow.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int verticalInset = 6;
constexpr double headingPixels = 34.0 / 3.0;
constexpr int headingSideInset = 14;
constexpr int headingTop = 6;
constexpr int headingBottom = 2;
constexpr int dividerInset = 4;
const char* const headingKind = "heading";
const char* const dividerKind = "divider";
const char* const kindProperty = "menuItem";

// "number" is shown as "Number"; the word itself is what is stored.
QString wordTitle(std::string_view word) {
  // The length is passed along because a string_view need not end in a null character.
  QString title = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
  if (!title.isEmpty()) title[0] = title[0].toUpper();
  return title;
}

}  // namespace

// The menu keeps a reference to the model, which must therefore outlive it. The connection has the
// menu as its context object and ends with it.
GaugeMenu::GaugeMenu(AppModel& model, std::size_t pageIndex, const QUuid& gaugeID, std::function<void()> done,
                     QWidget* parent)
    : QWidget(parent), model_(model), pageIndex_(pageIndex), gaugeID_(gaugeID), done_(std::move(done)),
      column_(new QVBoxLayout(this)) {
  fillBackground(*this, Theme::panel);
  column_->setSpacing(0);
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::board) rebuild();
  });
  rebuild();
}

void GaugeMenu::rebuild() {
  // The row whose click led here is still running: old items go once control is back.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }

  const std::vector<PageSpec>& pages = model_.state().pages;
  // The index is checked first, as the page itself may have been removed while the menu was open.
  const std::optional<GaugeLocation> at =
      pageIndex_ < pages.size() ? gaugeLocation(gaugeID_, pages[pageIndex_]) : std::nullopt;
  if (!at) {
    column_->setContentsMargins(0, 0, 0, 0);
    setFixedSize(0, 0);
    return;
  }
  column_->setContentsMargins(0, verticalInset, 0, verticalInset);
  // An earlier rebuild without a gauge may have fixed the size at 0 by 0. This resets only the
  // width, so both height limits must be lifted as well, or a gauge that came back would show in a
  // menu of no height.
  setFixedWidth(fixedWidth);
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);

  const PageSpec& page = pages[pageIndex_];
  // A reference into the model's state, good only while the rows are being built. The row actions
  // therefore capture ids, words and field pointers, not this gauge.
  const GaugeSpec& gauge = page.groups[at->group].gauges[at->gauge];
  addHeading(QString::fromStdString(model_.channelTitle(gauge.key).title));

  // One block of choices for a text field of the gauge. The member pointer picks the field both
  // for the check mark here and for the later write, so the two cannot drift apart.
  const auto addWords = [this, &gauge](const QString& heading, const auto& words, std::string GaugeSpec::*field) {
    addHeading(heading);
    for (std::string_view word : words) {
      addRow(wordTitle(word), word == gauge.*field, [this, field, word = std::string(word)] { setWord(field, word); });
    }
    addDivider();
  };
  addWords(QStringLiteral("style"), GaugeSpec::styles, &GaugeSpec::style);
  addWords(QStringLiteral("size"), GaugeSpec::sizes, &GaugeSpec::size);
  addWords(QStringLiteral("colour"), GaugeSpec::colors, &GaugeSpec::color);

  // With a single group there is nowhere to move to, so heading and divider are left out too.
  if (page.groups.size() >= 2) {
    addHeading(QStringLiteral("move to group"));
    for (std::size_t g = 0; g < page.groups.size(); ++g) {
      if (g == at->group) continue;
      // The action holds the group's id, so it still finds the right group after a reorder or
      // among groups of equal name.
      addRow(QString::fromStdString(page.groups[g].name), false, [this, id = page.groups[g].id] { moveToGroup(id); });
    }
    addDivider();
  }
  addRow(QStringLiteral("Remove gauge"), false, [this] { removeGauge(); });
  adjustSize();
}

void GaugeMenu::addHeading(const QString& text) {
  auto* heading = new QLabel(text.toUpper(), this);
  // The tag is kept as a property on the widget; outline() uses the divider's tag to tell it from
  // other items.
  heading->setProperty(kindProperty, headingKind);
  heading->setFont(systemFont(headingPixels, true));
  setTextColor(*heading, Theme::dim);
  heading->setContentsMargins(headingSideInset, headingTop, headingSideInset, headingBottom);
  column_->addWidget(heading);
}

void GaugeMenu::addDivider() {
  auto* space = new QWidget(this);
  space->setProperty(kindProperty, dividerKind);
  auto* layout = new QVBoxLayout(space);
  layout->setContentsMargins(0, dividerInset, 0, dividerInset);
  auto* line = new QWidget(space);
  line->setFixedHeight(1);
  fillBackground(*line, Theme::line);
  layout->addWidget(line);
  column_->addWidget(space);
}

void GaugeMenu::addRow(const QString& title, bool checked, std::function<void()> action) {
  column_->addWidget(new MenuRow(title, checked, std::move(action), this));
}

QStringList GaugeMenu::outline() const {
  QStringList items;
  for (int i = 0; i < column_->count(); ++i) {
    const QWidget* widget = column_->itemAt(i)->widget();
    if (const auto* row = qobject_cast<const MenuRow*>(widget)) {
      items << (row->checked() ? QStringLiteral("✓ ") : QString()) + row->text();
    } else if (widget->property(kindProperty) == dividerKind) {
      items << QStringLiteral("-");
    } else if (const auto* heading = qobject_cast<const QLabel*>(widget)) {
      items << heading->text();
    }
  }
  return items;
}

// Only menu rows are compared, so a heading with the same text is not found. Among rows of equal
// title the topmost one is returned.
MenuRow* GaugeMenu::row(const QString& title) const {
  for (int i = 0; i < column_->count(); ++i) {
    auto* row = qobject_cast<MenuRow*>(column_->itemAt(i)->widget());
    if (row && row->text() == title) return row;
  }
  return nullptr;
}

// `change` gets a private copy of the pages and the gauge's current position in it. When it
// returns false the copy is dropped, so the model never sees a half-made edit.
void GaugeMenu::editGauge(const std::function<bool(PageSpec&, GaugeLocation)>& change) {
  std::vector<PageSpec> pages = model_.state().pages;
  if (pageIndex_ >= pages.size()) return;
  const std::optional<GaugeLocation> at = gaugeLocation(gaugeID_, pages[pageIndex_]);
  if (!at || !change(pages[pageIndex_], *at)) return;
  model_.storePages(std::move(pages));
}

void GaugeMenu::setStyle(const std::string& word) { setWord(&GaugeSpec::style, word); }
void GaugeMenu::setSize(const std::string& word) { setWord(&GaugeSpec::size, word); }
void GaugeMenu::setColor(const std::string& word) { setWord(&GaugeSpec::color, word); }

// The word is written, and the file saved, also when the gauge has it already.
void GaugeMenu::setWord(std::string GaugeSpec::*field, const std::string& word) {
  editGauge([field, &word](PageSpec& page, GaugeLocation at) {
    page.groups[at.group].gauges[at.gauge].*field = word;
    return true;
  });
}

void GaugeMenu::moveToGroup(const QUuid& group) {
  bool moved = false;
  editGauge([&](PageSpec& page, GaugeLocation at) {
    const auto target = std::find_if(page.groups.begin(), page.groups.end(),
                                     [&group](const GroupSpec& candidate) { return candidate.id == group; });
    // A group that has vanished, or the one the gauge is already in, cancels the edit: nothing is
    // stored and `done_` is not called.
    if (target == page.groups.end() || target == page.groups.begin() + static_cast<std::ptrdiff_t>(at.group)) {
      return false;
    }
    std::vector<GaugeSpec>& source = page.groups[at.group].gauges;
    // Source and target are different vectors here, so the append leaves `source` and its index
    // valid. Moving B out of [A, B, C] puts B at the target's end and leaves [A, C].
    target->gauges.push_back(std::move(source[at.gauge]));
    source.erase(source.begin() + static_cast<std::ptrdiff_t>(at.gauge));
    moved = true;
    return true;
  });
  // Runs last, after the pages are stored, and nothing touches the menu afterwards.
  if (moved && done_) done_();
}

void GaugeMenu::removeGauge() {
  bool removed = false;
  editGauge([&removed](PageSpec& page, GaugeLocation at) {
    std::vector<GaugeSpec>& gauges = page.groups[at.group].gauges;
    gauges.erase(gauges.begin() + static_cast<std::ptrdiff_t>(at.gauge));
    removed = true;
    return true;
  });
  if (removed && done_) done_();
}

}  // namespace vantrel
