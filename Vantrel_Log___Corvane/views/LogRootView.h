#pragma once

#include <QWidget>

namespace vantrel {

class AppModel;

/// The Log section: the datalogger's screen. Its header, boards, panels and footer are not built
/// yet, so it is the empty dark area they will fill.
class LogRootView final : public QWidget {
  Q_OBJECT

 public:
  explicit LogRootView(AppModel& log, QWidget* parent = nullptr);
};

}  // namespace vantrel
