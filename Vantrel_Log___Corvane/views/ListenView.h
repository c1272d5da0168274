#pragma once

#include <QWidget>

namespace vantrel {

class AppModel;
class ListenModel;

/// The Listen section. Its controls and readings are not built yet, so it is the empty dark area
/// they will fill.
class ListenView final : public QWidget {
  Q_OBJECT

 public:
  ListenView(ListenModel& listen, AppModel& log, QWidget* parent = nullptr);
};

}  // namespace vantrel
