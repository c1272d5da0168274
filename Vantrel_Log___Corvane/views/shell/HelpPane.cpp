/*
 * Builds a fixed-width help column whose scrolling body is rebuilt from a `HelpTab` each time the
 * suite's section selects a different one. The constructor lays out the header and the scroll
 * area, subscribes to the suite and then shows the first tab. `showTab` turns each section into a
 * block, and `row` picks the widgets for each item by its kind. The header's cross changes nothing
 * here directly: it clears the suite's show-help flag.
 */
#include "views/shell/HelpPane.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "model/HelpTab.h"
#include "model/SuiteState.h"
#include "views/widgets/Divider.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double captionPixels = 32.0 / 3.0;
constexpr double keyPixels = 12;
constexpr int inset = 14;
constexpr int sectionSpacing = 6;
constexpr int rowSpacing = 8;
constexpr int stepBoxWidth = 16;
constexpr int keyBoxWidth = 110;

/// The header's close mark: a painted cross, borderless, brighter under the pointer.
class CloseMark final : public QAbstractButton {
 public:
  static constexpr int side = 16;

  explicit CloseMark(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Hide (Ctrl+/)"));
    setAccessibleName(QStringLiteral("Hide"));
    // Hover tracking repaints the mark when the pointer enters or leaves, which lets `paintEvent`
    // choose its colour from `underMouse()`.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainterPath cross;
    // The 4-pixel inset leaves an 8-pixel cross in the 16-pixel square, with room for the round
    // stroke ends.
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    cross.moveTo(box.topLeft());
    cross.lineTo(box.bottomRight());
    cross.moveTo(box.topRight());
    cross.lineTo(box.bottomLeft());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toQColor(underMouse() ? Theme::text : Theme::dim), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cross);
  }
};

// The label is returned without a parent. Each caller puts it into a layout, whose widget then
// owns it.
QLabel* label(const std::string& text, const QFont& font, Color color) {
  auto* label = new QLabel(QString::fromStdString(text));
  // Entries name files like "<ECU id>.json": never read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextColor(*label, color);
  return label;
}

QFont callout(bool bold = false) { return systemFont(TextStyle::callout, bold); }

// A fixed box at the left of a row, then the text that wraps beside it.
QWidget* boxedRow(QLabel* box, int boxWidth, QLabel* text) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(rowSpacing);
  // One fixed width per kind of row makes the texts beside the boxes start at the same x from row
  // to row.
  box->setFixedWidth(boxWidth);
  box->setWordWrap(false);
  layout->addWidget(box, 0, Qt::AlignTop);
  layout->addWidget(text, 1, Qt::AlignTop);
  return row;
}

// A name over what it means, one pixel apart.
QWidget* stacked(QLabel* name, QLabel* meaning) {
  auto* stack = new QWidget;
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(name);
  layout->addWidget(meaning);
  return stack;
}

// Texts are copied into the labels, so `numbered` need not outlive the call, but its `item`
// pointer must be valid during it.
QWidget* row(const NumberedHelpItem& numbered) {
  const HelpItem& item = *numbered.item;
  switch (item.kind) {
    case HelpItem::Kind::text: return label(item.text, callout(), Theme::text);
    case HelpItem::Kind::step: {
      QLabel* number = label(std::to_string(numbered.step), callout(true), Theme::cyan);
      // Right alignment puts the last digits of 9 and 10 under each other, next to the text.
      number->setAlignment(Qt::AlignRight | Qt::AlignTop);
      return boxedRow(number, stepBoxWidth, label(item.text, callout(), Theme::text));
    }
    case HelpItem::Kind::key:
      return boxedRow(label(item.text, monospacedFont(keyPixels, QFont::DemiBold), Theme::amber), keyBoxWidth,
                      label(item.detail, callout(), Theme::text));
    case HelpItem::Kind::control:
      return stacked(label(item.text, callout(true), Theme::text), label(item.detail, callout(), Theme::dim));
    case HelpItem::Kind::file:
      return stacked(label(item.text, monospacedFont(keyPixels, QFont::DemiBold), Theme::green),
                     label(item.detail, callout(), Theme::dim));
    case HelpItem::Kind::warn: return label(item.text, callout(true), Theme::bad);
  }
  // Reached by a kind that matches no case above: it is shown as plain text.
  return label(item.text, callout(), Theme::text);
}

QWidget* section(const HelpSection& section) {
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(sectionSpacing);
  // The detour through QString upper-cases whole Unicode characters, which a byte-wise conversion
  // of the UTF-8 text would not.
  QLabel* title = label(QString::fromStdString(section.title).toUpper().toStdString(),
                        systemFont(captionPixels, true), Theme::cyan);
  title->setContentsMargins(0, 4, 0, 0);
  layout->addWidget(title);
  for (const NumberedHelpItem& numbered : numberSteps(section.items)) layout->addWidget(row(numbered));
  return block;
}

}  // namespace

HelpPane::HelpPane(SuiteState& suite, QWidget* parent) : QWidget(parent), suite_(suite) {
  setFixedWidth(paneWidth);
  fillBackground(*this, Theme::bg);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader());
  column->addWidget(divider(Qt::Horizontal));

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width, so the labels wrap instead of running off to the
  // right, where no scroll bar would reach them.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A permanent bar keeps the viewport equally wide for short and long tabs, so the wrapping does
  // not depend on the content's height.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fillBackground(*scroll_->viewport(), Theme::bg);
  column->addWidget(scroll_, 1);

  // `changed` may announce other changes than the section. Comparing addresses skips those, as a
  // rebuild would throw the reader back to the top; it relies on `HelpTab::of` returning the same
  // object for the same section.
  connect(&suite_, &SuiteState::changed, this, [this] {
    const HelpTab& tab = HelpTab::of(suite_.section());
    if (&tab != tab_) showTab(tab);
  });
  // The first tab is shown last because `showTab` needs `scroll_`, and `tab()` dereferences a null
  // pointer until it has run.
  showTab(HelpTab::of(suite_.section()));
}

QWidget* HelpPane::makeHeader() {
  auto* band = new QWidget(this);
  fillBackground(*band, Theme::panel);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(12, 6, 12, 6);
  QLabel* caption = label("CHEAT SHEET", systemFont(captionPixels, true), Theme::dim);
  caption->setWordWrap(false);
  row->addWidget(caption);
  row->addStretch(1);
  close_ = new CloseMark(band);
  connect(close_, &QAbstractButton::clicked, &suite_, [this] { suite_.setShowHelp(false); });
  row->addWidget(close_);
  return band;
}

void HelpPane::showTab(const HelpTab& tab) {
  // Just the address is kept, so the tab must outlive its display.
  tab_ = &tab;
  auto* content = new QWidget;
  fillBackground(*content, Theme::bg);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->setSpacing(inset);
  layout->addWidget(label(tab.title, systemFont(TextStyle::title3, true), Theme::text));
  layout->addWidget(label(tab.intro, callout(), Theme::dim));
  for (const HelpSection& part : tab.sections) layout->addWidget(section(part));
  layout->addWidget(section(HelpTab::editionSection()));
  // The stretch takes up spare height, keeping a short tab's blocks together at the top.
  layout->addStretch(1);
  // Replacing the content deletes the previous tab's and starts at the top.
  scroll_->setWidget(content);
}

}  // namespace vantrel
