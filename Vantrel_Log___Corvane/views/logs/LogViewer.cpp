#include "views/logs/LogViewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "views/desktop/OpenWithButton.h"
#include "views/logs/DataGrid.h"
#include "views/logs/TraceChart.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/InBackground.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr int padding = 20;
constexpr int summaryGap = 6;
constexpr int chartGap = 12;
constexpr int chartHeight = 300;
constexpr int gridGap = 10;
constexpr int barGap = 12;
constexpr int errorGap = 8;
constexpr int buttonGap = 14;

BigButton* barButton(const QString& caption, std::function<void()> action) {
  return new BigButton({.caption = caption, .width = 160, .height = 52, .size = 12, .action = std::move(action)});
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
  layout_->addWidget(title_);
  layout_->addSpacing(summaryGap);
  layout_->addWidget(summaryLine_);
  // Until the chart and the grid come, this keeps the bar at the bottom.
  layout_->addStretch(1);
  replayError_->setContentsMargins(0, errorGap, 0, 0);
  layout_->addWidget(replayError_);
  layout_->addSpacing(barGap);
  layout_->addWidget(bottomBar());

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
    const int at = layout_->indexOf(summaryLine_) + 1;
    delete layout_->takeAt(at);
    chart_ = new TraceChart(loaded.file);
    chart_->setFixedHeight(chartHeight);
    grid_ = new DataGrid(loaded.file);
    layout_->insertSpacing(at, chartGap);
    layout_->insertWidget(at + 1, chart_);
    layout_->insertSpacing(at + 2, gridGap);
    layout_->insertWidget(at + 3, grid_, 1);
  }
  // A replay's refusal shown before was about a file as it was then; this one reads.
  if (loaded.file) model_.clearReplayError();
  loaded_ = true;
  emit finishedLoading();
}

void LogViewer::showReplayError() {
  const std::optional<std::string>& error = model_.state().replayError;
  replayError_->setText(error ? QString::fromStdString(*error) : QString());
  replayError_->setVisible(error.has_value());
}

QWidget* LogViewer::bottomBar() {
  auto* bar = new QWidget;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(buttonGap);
  row->addStretch(1);
  replayButton_ = barButton(QStringLiteral("REPLAY"), [this] { replay(); });
  openWith_ = new OpenWithButton(model_, url_);
  closeButton_ = barButton(QStringLiteral("CLOSE"), [this] { close({.kind = AppModel::Panel::Kind::logs}); });
  row->addWidget(replayButton_);
  row->addWidget(openWith_);
  row->addWidget(closeButton_);
  return bar;
}

}  // namespace vantrel
