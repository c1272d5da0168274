/*
 * Shows the model's state as eight buttons and a text. A model change that passes the filter runs
 * refresh, which always hands over the text but rebuilds the buttons only when a value they depend
 * on has changed. Clicks do not touch the buttons: they run actions on the model or its engine,
 * and the look follows at a later refresh. Buttons are addressed by index, so their order in the
 * list, in buttonWidths and in refreshButtons must match. Positions are computed by layOut, after
 * a resize or a button rebuild.
 */
#include "views/widgets/Footer.h"

#include <cmath>

#include "gps/GpsSource.h"
#include "model/PromptAnswer.h"
#include "model/Prompter.h"
#include "settings/Channels.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/ButtonRow.h"
#include "views/widgets/FooterTextArea.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

using Kind = AppModel::Panel::Kind;
using Phase = LoggerEngine::Phase::Kind;

constexpr int endPadding = 12;
constexpr int gap = 10;
constexpr int stepLeadingPadding = 4;
// This padding is handed to the text area itself, so the sums in sizeHint and layOut leave it out.
constexpr int textLeadingPadding = 8;

// Shows `kind`, or the board when it is already shown.
void toggle(AppModel& model, Kind kind) {
  model.setPanel({model.state().panel.kind == kind ? Kind::none : kind});
}

}  // namespace

std::function<void()> runModelAction(AppModel& model, void (AppModel::*operation)()) {
  // The action holds a reference to the model, so the model must outlive every button that keeps
  // it.
  return [&model, operation] { (model.*operation)(); };
}

Footer::Footer(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      text_(new FooterTextArea({.pixels = textPixels, .lines = textLines, .leadingPadding = textLeadingPadding}, this)) {
  fillBackground(*this, Theme::panel);
  setFixedHeight(barHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The buttons are made once, without captions, and live as long as the bar; refreshButtons only
  // gives them new fields.
  for (int i = 0; i < buttonCount; ++i) {
    buttons_.push_back(new BigButton({.height = buttonHeight, .size = buttonSize}, this));
  }
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (AppModel::beyondTrace(aspects)) refresh();
  });
  // This has to follow the loop above, since it fills the buttons by index. shown_ is still empty,
  // so the first call cannot be skipped as unchanged.
  refresh();
}

QSize Footer::sizeHint() const {
  // End padding 24, gaps 80, step padding 4, text 300 and buttons 1052 add up to 1460.
  double own = 2 * endPadding + buttonCount * gap + stepLeadingPadding + textRoom;
  for (double width : buttonWidths) own += width;
  return {static_cast<int>(own), barHeight};
}

// The bar narrows with its window; `layOut` keeps its parts apart at any width.
QSize Footer::minimumSizeHint() const { return {0, barHeight}; }

void Footer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void Footer::layOut() {
  std::vector<const BigButton*> buttons(buttons_.begin(), buttons_.end());
  // Between the children: a gap after each button, and the step buttons' own leading padding.
  const double room = width() - 2 * endPadding - buttonCount * gap - stepLeadingPadding;
  const std::vector<double> widths =
      ButtonRow::widths(buttons, {buttonWidths.begin(), buttonWidths.end()}, textRoom, room);

  const int top = (barHeight - static_cast<int>(buttonHeight)) / 2;
  int x = endPadding;
  for (int i = 0; i < buttonCount; ++i) {
    // Index 5 is the "-" button, where the shift-light group starts; its extra padding was already
    // taken out of the room.
    if (i == 5) x += stepLeadingPadding;
    const int w = static_cast<int>(std::floor(widths[static_cast<std::size_t>(i)]));
    button(i).setGeometry(x, top, w, static_cast<int>(buttonHeight));
    x += w + gap;
  }
  // The text gets whatever is left rather than the last entry of widths, so it also gains the
  // fractions of pixels floored off the buttons. The lower bound keeps its width from going
  // negative in a very narrow bar.
  text_->setGeometry(x, 0, std::max(0, width() - endPadding - x), barHeight);
}

// A wrong index throws instead of reading past the list; a negative one turns into a huge unsigned
// value and is refused too.
BigButton& Footer::button(int index) const { return *buttons_.at(static_cast<std::size_t>(index)); }

QWidget& Footer::textArea() const { return *text_; }

QString Footer::shownText() const { return text_->shown(); }

void Footer::refresh() {
  refreshButtons();
  text_->setText(model_.footerText());
}

void Footer::refreshButtons() {
  const AppModel::State& s = model_.state();
  std::optional<std::string> gpsStatus;
  if (s.gps) gpsStatus = s.gps->status();
  // This tuple must hold every model value the code below reads for display. One left out would
  // change without the buttons following, because an equal tuple ends the method early.
  ButtonState now{s.replay != nullptr, s.status.phase.kind, model_.recording(), s.panel.kind, s.gpsLight,
                  gpsStatus, s.shiftRpm};
  if (shown_ == now) return;
  shown_ = now;

  const bool replaying = s.replay != nullptr;
  const Phase phase = s.status.phase.kind;
  // The bar sizes the frames itself (`layOut`).
  const auto fields = [](QString caption) {
    return BigButton::Fields{.caption = std::move(caption), .height = buttonHeight, .size = buttonSize};
  };
  // The lambdas below capture this reference, which binds them to the model and not to a local, so
  // they stay valid after the method returns.
  AppModel& model = model_;

  BigButton::Fields first = fields(QString());
  // Replay is tested first, so its notice takes the slot whatever the session's phase is.
  if (replaying) {
    first.caption = QStringLiteral("REPLAYING - NOT RECORDING");
    first.enabled = false;
  } else if (phase == Phase::live) {
    const bool recording = model_.recording();
    first.caption = recording ? QStringLiteral("STOP RECORDING  /  F5") : QStringLiteral("RECORD PULL  /  F5");
    first.primary = true;
    first.on = recording;
    first.action = [&model] { toggleRecording(model); };
  } else {
    const bool connecting = phase == Phase::connecting;
    first.caption = connecting ? QStringLiteral("CONNECTING…") : QStringLiteral("CONNECT");
    first.primary = true;
    // While connecting, the button is inert, so a second click cannot start another connect.
    first.enabled = !connecting;
    first.action = runModelAction(model, &AppModel::connect);
  }
  button(0).setFields(std::move(first));

  BigButton::Fields codes = fields(QStringLiteral("CODES"));
  codes.primary = s.panel.kind == Kind::codes;
  codes.enabled = phase == Phase::live && !replaying;
  codes.action = [&model] { toggleCodes(model); };
  button(1).setFields(std::move(codes));

  BigButton::Fields logs = fields(QStringLiteral("LOGS"));
  // The column and single-log panels count as part of LOGS, so the button stays lit in them.
  logs.primary = s.panel.kind == Kind::logs || s.panel.kind == Kind::logColumns || s.panel.kind == Kind::logView;
  logs.action = [&model] { toggleLogs(model); };
  button(2).setFields(std::move(logs));

  BigButton::Fields diag = fields(QStringLiteral("DIAG"));
  diag.primary = s.panel.kind == Kind::diag;
  diag.action = [&model] { toggleDiag(model); };
  button(3).setFields(std::move(diag));

  BigButton::Fields gps = fields(QStringLiteral("GPS"));
  gps.primary = s.gpsLight == AppModel::GpsLight::connected;
  gps.armed = s.gpsLight == AppModel::GpsLight::looking;
  gps.enabled = !replaying;
  gps.action = runModelAction(model, &AppModel::toggleGps);
  button(4).setFields(std::move(gps));
  button(4).setToolTip(QString::fromStdString(gpsStatus.value_or("GPS: off")));

  BigButton::Fields down = fields(QStringLiteral("-"));
  down.action = [&model] { shiftDown(model); };
  button(5).setFields(std::move(down));

  const std::string speed = Channels::wholeNumberText(static_cast<double>(s.shiftRpm));
  BigButton::Fields shift = fields(QStringLiteral("SHIFT ") + QString::fromStdString(speed));
  shift.action = [&model] { editShiftRpm(model); };
  button(6).setFields(std::move(shift));

  BigButton::Fields up = fields(QStringLiteral("+"));
  up.action = [&model] { shiftUp(model); };
  button(7).setFields(std::move(up));
  // A caption of another length may need another share of the bar.
  layOut();
}

void Footer::toggleRecording(AppModel& model) {
  const AppModel::State& s = model.state();
  // The button is not the only possible caller of this public function, so it checks for an engine
  // and a live phase itself.
  if (!s.engine || s.status.phase.kind != Phase::live) return;
  s.engine->setRecord(!model.recording());
}

void Footer::toggleCodes(AppModel& model) { toggle(model, Kind::codes); }

// From the column or single-log panel a click leads to the log list, because toggle compares with
// logs alone; a click from the list shows the board.
void Footer::toggleLogs(AppModel& model) { toggle(model, Kind::logs); }

void Footer::toggleDiag(AppModel& model) { toggle(model, Kind::diag); }

// The speed is read when the click comes, not when the button was built: at 6500 this asks the
// model for 6400.
void Footer::shiftDown(AppModel& model) { model.setShiftRpm(model.state().shiftRpm - 100); }

void Footer::shiftUp(AppModel& model) { model.setShiftRpm(model.state().shiftRpm + 100); }

void Footer::editShiftRpm(AppModel& model) {
  const std::optional<std::string> answer =
      model.prompter().promptText("Shift light", "Flash the screen at (rpm):", std::to_string(model.state().shiftRpm));
  // No answer at all is told apart from an answer without a number, which the next line sorts out;
  // either way the speed stays.
  if (!answer) return;
  if (const std::optional<std::int64_t> rpm = wholeNumberAnswer(*answer)) model.setShiftRpm(*rpm);
}

}  // namespace vantrel
