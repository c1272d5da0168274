/*
 * Builds the window's frame once, then keeps setting it from the models. The constructor stacks
 * the top bar, a line and the body, and joins the changes of the window state and LISTEN to
 * `refresh`, which sets picker, banner, page and cheat sheet together. A picker click goes through
 * `selectSection`, which asks the window state for the section instead of turning the page itself.
 * The logger's changes reach only the banner.
 */
#include "views/shell/SuiteShell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/ListenModel.h"
#include "views/listen/ListenView.h"
#include "views/shell/HelpButton.h"
#include "views/shell/HelpPane.h"
#include "views/shell/LogRootView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/SectionPicker.h"
#include "views/shell/TuneLockedView.h"
#include "views/widgets/Divider.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int barInset = 12;
constexpr double bannerPixels = 32.0 / 3.0;

}  // namespace

SuiteShell::SuiteShell(SuiteState& suite, AppModel& log, ListenModel& listen, QWidget* parent)
    : QWidget(parent), suite_(suite), log_(log), listen_(listen) {
  fillBackground(*this, Theme::bg);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeTopBar());
  column->addWidget(divider(Qt::Horizontal, this));

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  sections_ = new QStackedWidget(this);
  // In the order of `SuiteState::sections`, so a section's number is its page.
  sections_->addWidget(new LogRootView(log, sections_));
  sections_->addWidget(new TuneLockedView(suite, sections_));
  sections_->addWidget(new ListenView(listen, log, sections_));
  // The section has the only stretch, so it takes the width the cheat sheet leaves, and all of it
  // while that is hidden.
  body->addWidget(sections_, 1);
  helpDivider_ = divider(Qt::Vertical, this);
  body->addWidget(helpDivider_);
  helpPane_ = new HelpPane(suite, this);
  body->addWidget(helpPane_);
  column->addLayout(body, 1);

  connect(&suite_, &SuiteState::changed, this, &SuiteShell::refresh);
  connect(&listen_, &ListenModel::changed, this, &SuiteShell::refresh);
  // The banner reads the logger only for `savingForQuit`, so other aspects are passed over and
  // even a status change leaves the pages and the picker alone.
  connect(&log_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects.testFlag(AppModel::Aspect::status)) showBanner();
  });
  // Last in the constructor, because `refresh` uses the picker, banner, pages and cheat sheet
  // without null checks. It also gives them their first state, as no change has been signalled
  // yet.
  refresh();
}

// Fills `picker_`, `banner_`, `listening_` and `helpButton_` as it goes, so it must run before the
// first `refresh`.
QWidget* SuiteShell::makeTopBar() {
  auto* bar = new QWidget(this);
  bar->setFixedHeight(topBarHeight);
  fillBackground(*bar, Theme::panel);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(barInset, 0, barInset, 0);

  picker_ = new SectionPicker(bar);
  connect(picker_, &SectionPicker::chosen, this, &SuiteShell::selectSection);
  row->addWidget(picker_);

  banner_ = new QLabel(bar);
  row->addWidget(banner_);
  listening_ = new QLabel(QStringLiteral("LISTENING"), bar);
  listening_->setFont(systemFont(bannerPixels, true));
  setTextColor(*listening_, Theme::green);
  row->addWidget(listening_);

  // Takes the spare width, which keeps the banner beside the picker and the help button at the
  // right edge.
  row->addStretch(1);
  helpButton_ = new HelpButton(bar);
  connect(helpButton_, &HelpButton::clicked, &suite_, &SuiteState::toggleHelp);
  row->addWidget(helpButton_);
  return bar;
}

void SuiteShell::selectSection(SuiteSection section) {
  // While recording, a request for Log or Tune is dropped but one for Listen still passes. The
  // check is needed beside the disabled picker because other code can call this method directly.
  if (!(listen_.recording() && section != SuiteSection::listen)) suite_.setSection(section);
  // A click on a segment checks it whether or not the section changed: show the truth again.
  refresh();
}

// The stack has held its three pages since the constructor, so there is a current widget to
// dereference.
QWidget& SuiteShell::content() const { return *sections_->currentWidget(); }

void SuiteShell::refresh() {
  const SuiteSection section = suite_.section();
  picker_->showSection(section);
  // Disabling the picker also dims it, as its segments paint themselves by their enabled state.
  picker_->setEnabled(!listen_.recording());
  showBanner();
  // The enumerator's value picks the page, so a new section needs its page added at the matching
  // place in the constructor.
  sections_->setCurrentIndex(static_cast<int>(section));
  helpButton_->setOpen(suite_.showHelp());
  // The line goes with the pane, or it would stay at the window's right edge while the cheat sheet
  // is closed.
  helpDivider_->setVisible(suite_.showHelp());
  helpPane_->setVisible(suite_.showHelp());
}

// The first case that holds wins: quitting, then recording, then the section. A quit during a
// recording therefore shows the quitting text and hides the LISTENING mark, though LISTEN still
// records. Text, font and colour are set together, so nothing of the previous banner is left over.
void SuiteShell::showBanner() {
  const auto show = [this](const QString& text, const QFont& font, Color color) {
    banner_->setText(text);
    banner_->setFont(font);
    setTextColor(*banner_, color);
  };
  const bool quitting = log_.state().savingForQuit;
  if (quitting) {
    show(QStringLiteral("QUITTING   /   SAVING THE PULL, ITS NOTE AND THE COPY FOR THE TUNER FIRST"),
         systemFont(bannerPixels, true), Theme::amber);
  } else if (listen_.recording()) {
    show(QStringLiteral("LISTEN RECORDING  /  STOP THE RECORDING TO LEAVE THIS SCREEN"), systemFont(bannerPixels, true),
         Theme::bad);
  } else if (suite_.section() == SuiteSection::listen) {
    show(QStringLiteral("LISTEN ONLY  /  NOTHING HERE IS SENT TO THE CAR"), systemFont(bannerPixels, true), Theme::dim);
  } else if (suite_.section() == SuiteSection::tune) {
    show(QStringLiteral("TUNE   /   LOCKED IN THIS RELEASE"), systemFont(bannerPixels, true), Theme::dim);
  } else {
    show(MainWindow::title(), systemFont(12), Theme::dim);
  }
  // Beside the Listen section's banners while LISTEN opens, listens or records: a recording is
  // written only while LISTEN listens, so its banner keeps the mark.
  listening_->setVisible(!quitting &&
                         (listen_.recording() || (suite_.section() == SuiteSection::listen && listen_.isOn())));
}

}  // namespace vantrel
