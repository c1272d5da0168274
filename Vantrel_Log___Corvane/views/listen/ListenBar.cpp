/*
 * Turns a ListenControls value into buttons and a hint, and shares the bar's width out among them.
 * setControls keeps the value in shown_ and hands its captions, states and actions to the buttons.
 * shownButtons reads that kept value for both sizeHint and layOut, so the width asked for and the
 * placing count the same buttons. A change of controls and a change of size both end in layOut.
 */
#include "views/listen/ListenBar.h"

#include <algorithm>
#include <cmath>

#include "views/widgets/BigButton.h"
#include "views/widgets/ButtonRow.h"
#include "views/widgets/FooterTextArea.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

constexpr int buttonHeight = static_cast<int>(ListenControls::buttonHeight);

// The bar sizes the frames itself (`layOut`).
BigButton::Fields buttonFields(const ListenControls::Button& button, std::function<void()> action) {
  return {.caption = QString::fromStdString(button.caption),
          .primary = button.primary,
          .on = button.on,
          .armed = button.armed,
          .enabled = button.enabled,
          .height = ListenControls::buttonHeight,
          .size = ListenControls::buttonSize,
          .action = std::move(action)};
}

FooterText hintText(const std::string& hint) {
  return {.parts = {{.text = hint, .room = FooterText::Part::Room::words}}, .hover = hint};
}

}  // namespace

ListenBar::ListenBar(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)),
      hint_(new FooterTextArea({.pixels = hintPixels, .lines = hintLines, .alignment = Qt::AlignTrailing}, this)) {
  fillBackground(*this, Theme::panel);
  setFixedHeight(2 * padding + buttonHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The buttons are made once and stay blank until setControls fills them; later changes only
  // replace their fields, so references from the accessors stay good.
  for (BigButton*& button : buttons_) button = new BigButton({.height = ListenControls::buttonHeight}, this);
}

void ListenBar::setControls(const ListenControls& controls) {
  if (shown_ == controls) return;
  // Stored before layOut runs below, which takes the buttons and their widths from here.
  shown_ = controls;
  listenButton().setFields(buttonFields(controls.listen, actions_.listen));
  recordButton().setFields(buttonFields(controls.record, actions_.record));
  logsButton().setFields(buttonFields(controls.logs, actions_.logs));
  // Without a disconnect entry the button keeps its old fields and is only hidden; shownButtons
  // leaves it out, so it takes no room.
  if (controls.disconnect) disconnectButton().setFields(buttonFields(*controls.disconnect, actions_.disconnect));
  disconnectButton().setVisible(controls.disconnect.has_value());
  hint_->setText(hintText(controls.hint));
  // Other captions, another button or another hint may need another share of the bar.
  layOut();
}

std::vector<std::pair<BigButton*, double>> ListenBar::shownButtons() const {
  if (!shown_) return {};
  std::vector<std::pair<BigButton*, double>> shown{
      {buttons_[0], shown_->listen.width}, {buttons_[1], shown_->record.width}, {buttons_[2], shown_->logs.width}};
  if (shown_->disconnect) shown.emplace_back(buttons_[3], shown_->disconnect->width);
  return shown;
}

// The width before any narrowing: three buttons of 100 and a hint 200 long on one line give 2 * 12
// + 130 + 3 * (100 + 14) = 496.
QSize ListenBar::sizeHint() const {
  double own = 2 * padding + std::min(hintRoom, hint_->oneLineWidth());
  for (const auto& [button, width] : shownButtons()) own += width + spacing;
  return {static_cast<int>(std::ceil(own)), height()};
}

// The bar narrows with its window; `layOut` keeps its parts apart at any width.
QSize ListenBar::minimumSizeHint() const { return {0, height()}; }

void ListenBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void ListenBar::layOut() {
  const std::vector<std::pair<BigButton*, double>> shown = shownButtons();
  std::vector<const BigButton*> buttons;
  std::vector<double> own;
  for (const auto& [button, width] : shown) {
    buttons.push_back(button);
    own.push_back(width);
  }
  // A gap after each button, before the next or the hint.
  const double room = width() - 2 * padding - static_cast<double>(shown.size()) * spacing;
  const double textRoom = std::min(hintRoom, hint_->oneLineWidth());
  const std::vector<double> widths = ButtonRow::widths(buttons, own, textRoom, room);

  int x = padding;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Rounding down keeps a button within its share; the fractions lost go to the hint, which
    // takes what is left from x on.
    const int w = static_cast<int>(std::floor(widths[i]));
    shown[i].first->setGeometry(x, padding, w, buttonHeight);
    x += w + spacing;
  }
  hint_->setGeometry(x, padding, std::max(0, width() - padding - x), buttonHeight);
}

}  // namespace vantrel
