#include "views/listen/ListenRecordingViewer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "views/logs/ChartAndGrid.h"
#include "views/widgets/InBackground.h"
#include "views/widgets/SheetLayout.h"
#include "views/widgets/TextLabel.h"

namespace vantrel {

namespace {

constexpr int spacing = 10;
constexpr int chartHeight = 280;

}  // namespace

ListenRecordingViewer::ListenRecordingViewer(std::filesystem::path url, QWidget* parent)
    : QDialog(parent), url_(std::move(url)), stack_(sheetStack(*this, spacing, {1000, 640})),
      title_(textLabel(QString::fromStdString(url_.filename().string()), 44.0 / 3.0, true, Theme::cyan)) {
  setWindowTitle(title_->text());
  stack_->addWidget(title_);
  // Until the chart and the grid come, and for a file that gives none, this keeps CLOSE at the foot.
  stack_->addStretch(1);
  stack_->addWidget(sheetCloseRow(*this, closeButton_));
  std::function<std::shared_ptr<const PullFile>()> read = [url = url_]() -> std::shared_ptr<const PullFile> {
    std::optional<PullFile> file = PullFile::load(url);
    return file ? std::make_shared<const PullFile>(std::move(*file)) : nullptr;
  };
  loading_ = inBackground<std::shared_ptr<const PullFile>>(
      *this, std::move(read), [this](std::shared_ptr<const PullFile> file) { showRecording(file); });
}

// The read reports through a wake that goes with the viewer, so a read still running when the
// viewer closes reports to nobody.
ListenRecordingViewer::~ListenRecordingViewer() = default;

TraceChart* ListenRecordingViewer::chart() const { return chartAndGrid_ ? &chartAndGrid_->chart() : nullptr; }

DataGrid* ListenRecordingViewer::grid() const { return chartAndGrid_ ? &chartAndGrid_->grid() : nullptr; }

void ListenRecordingViewer::showRecording(const std::shared_ptr<const PullFile>& file) {
  if (file) {
    const int at = stack_->indexOf(title_) + 1;
    delete stack_->takeAt(at);
    chartAndGrid_ = new ChartAndGrid(file, chartHeight);
    stack_->insertWidget(at, chartAndGrid_, 1);
  }
  loaded_ = true;
  emit finishedLoading();
}

}  // namespace vantrel
