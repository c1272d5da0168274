#include "views/logs/LogViewer.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QLabel>
#include <QVBoxLayout>

#include "views/desktop/OpenWithButton.h"
#include "views/logs/ChartAndGrid.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/InBackground.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr int padding = 20;
constexpr int tightPadding = 12;  // while the bar stands beside the title
constexpr int summaryGap = 6;
constexpr int chartGap = 12;
constexpr int chartHeight = 300;
constexpr int barGap = 12;
constexpr int errorGap = 8;
constexpr int buttonGap = 14;
constexpr int buttonWidth = 160;
constexpr int buttonHeight = 52;

BigButton* barButton(const QString& caption, std::function<void()> action) {
  return new BigButton(
      {.caption = caption, .width = buttonWidth, .height = buttonHeight, .size = 12, .action = std::move(action)});
}

}  // namespace

LogViewer::LogViewer(AppModel& model, std::filesystem::path url, QWidget* parent)
    : QWidget(parent), model_(model), url_(std::move(url)), layout_(new QVBoxLayout(this)),
      title_(textLabel(QString::fromStdString(url_.filename().string()).toUpper(), 44.0 / 3.0, true, Theme::cyan)),
      summaryLine_(textLabel(QStringLiteral("reading…"), 40.0 / 3.0, false, Theme::dim)),
      replayError_(textLabel(QString(), 40.0 / 3.0, false, Theme::bad)) {
  fillBackground(*this, Theme::bg);
  layout_->setContentsMargins(padding, padding, padding, padding);
  layout_->setSpacing(0);
  // The title and the summary line, and beside them the bar where it moves up.
  head_ = new QWidget;
  headRow_ = new QHBoxLayout(head_);
  headRow_->setContentsMargins(0, 0, 0, 0);
  headRow_->setSpacing(buttonGap);
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  words->addWidget(title_);
  words->addSpacing(summaryGap);
  words->addWidget(summaryLine_);
  words->addStretch(1);
  headRow_->addLayout(words, 1);
  layout_->addWidget(head_);
  // Until the chart and the grid come, this keeps the bar at the bottom.
  layout_->addStretch(1);
  replayError_->setContentsMargins(0, errorGap, 0, 0);
  layout_->addWidget(replayError_);
  barGapItem_ = new QSpacerItem(0, barGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  layout_->addItem(barGapItem_);
  bar_ = bottomBar();
  layout_->addWidget(bar_);

  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & AppModel::Aspect::replay) showReplayError();
  });
  showReplayError();
  startLoading();
}

// The load's wake goes with the viewer, so a load still running reports to nobody.
LogViewer::~LogViewer() = default;

LogViewer::Loaded LogViewer::load(const std::filesystem::path& url) {
  std::optional<PullFile> file = PullFile::load(url);
  Loaded loaded{.file = file ? std::make_shared<const PullFile>(std::move(*file)) : nullptr, .summary = {}};
  loaded.summary = LogSummary::make(url);
  return loaded;
}

TraceChart* LogViewer::chart() const { return chartAndGrid_ ? &chartAndGrid_->chart() : nullptr; }

DataGrid* LogViewer::grid() const { return chartAndGrid_ ? &chartAndGrid_->grid() : nullptr; }

void LogViewer::replay() { model_.openReplay(url_); }

void LogViewer::close(AppModel::Panel panel) { model_.setPanel(std::move(panel)); }

void LogViewer::startLoading() {
  loading_ = inBackground<Loaded>(*this, [url = url_] { return load(url); },
                                  [this](const Loaded& loaded) { showLoaded(loaded); });
}

void LogViewer::showLoaded(const Loaded& loaded) {
  summaryLine_->setText(QString::fromStdString(loaded.summary.line()));
  if (loaded.file) {
    // Chart and grid take the place of the stretch under the summary line.
    const int at = layout_->indexOf(head_) + 1;
    delete layout_->takeAt(at);
    chartAndGrid_ = new ChartAndGrid(loaded.file, chartHeight);
    layout_->insertSpacing(at, chartGap);
    layout_->insertWidget(at + 1, chartAndGrid_, 1);
    // Where the room is too short for the chart over a few rows, the chart folds behind this
    // button, first in the bar.
    foldButton_ = &chartAndGrid_->foldButton(buttonWidth, buttonHeight);
    barRow_->insertWidget(1, foldButton_);
  }
  placeBar();
  // A replay's refusal shown before was about a file as it was then; this one reads.
  if (loaded.file) model_.clearReplayError();
  loaded_ = true;
  emit finishedLoading();
}

void LogViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBar();
}

// The bar stays at the foot wherever the chart keeps its height over the grid's few rows. In less
// height it moves up beside the title, where the title leaves it the width, the summary line wrapping
// under the title where it must, and the padding narrows, so the grid keeps the height they would
// have taken.
void LogViewer::placeBar() {
  const int barWidth = bar_->sizeHint().width() + hiddenFoldButtonWidth();
  const int wordsWidth = title_->sizeHint().width();
  const int underWords = 2 * padding + title_->sizeHint().height() + summaryGap + summaryLine_->sizeHint().height();
  const int roomyHeight = chartAndGrid_ ? underWords + chartGap + chartAndGrid_->sizeHint().height() + barGap +
                                              bar_->sizeHint().height()
                                        : 0;
  const bool beside =
      height() < roomyHeight && wordsWidth + buttonGap + barWidth <= width() - 2 * tightPadding;
  if (beside == barBeside_) return;
  barBeside_ = beside;
  summaryLine_->setWordWrap(beside);
  if (beside) {
    layout_->removeWidget(bar_);
    headRow_->addWidget(bar_, 0, Qt::AlignTop);
  } else {
    headRow_->removeWidget(bar_);
    layout_->addWidget(bar_);
  }
  barGapItem_->changeSize(0, beside ? 0 : barGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  const int margin = beside ? tightPadding : padding;
  layout_->setContentsMargins(margin, margin, margin, margin);
  layout_->invalidate();
}

// The fold button shows and hides with the room the chart is given, which follows from where the
// bar stands: the bar is placed as though the button were always there.
int LogViewer::hiddenFoldButtonWidth() const {
  return foldButton_ && foldButton_->isHidden() ? buttonGap + foldButton_->sizeHint().width() : 0;
}

void LogViewer::showReplayError() {
  const std::optional<std::string>& error = model_.state().replayError;
  replayError_->setText(error ? QString::fromStdString(*error) : QString());
  replayError_->setVisible(error.has_value());
}

QWidget* LogViewer::bottomBar() {
  auto* bar = new QWidget;
  barRow_ = new QHBoxLayout(bar);
  barRow_->setContentsMargins(0, 0, 0, 0);
  barRow_->setSpacing(buttonGap);
  barRow_->addStretch(1);
  replayButton_ = barButton(QStringLiteral("REPLAY"), [this] { replay(); });
  openWith_ = new OpenWithButton(model_, url_);
  closeButton_ = barButton(QStringLiteral("CLOSE"), [this] { close({.kind = AppModel::Panel::Kind::logs}); });
  barRow_->addWidget(replayButton_);
  barRow_->addWidget(openWith_);
  barRow_->addWidget(closeButton_);
  return bar;
}

}  // namespace vantrel
