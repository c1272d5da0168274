#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vantrel {

class AppModel;
class BigButton;

/// The TROUBLE CODES page: READ CODES, CLEAR CODES and CLOSE over the check-engine light, the
/// ECU's stored-code count, the readiness monitors not yet complete, and every stored, pending
/// and permanent code with its name and manual page. It shows the model's report and keeps nothing
/// of its own; showing it reads the codes when the report held is not this car's.
class CodesView final : public QWidget {
  Q_OBJECT

 public:
  explicit CodesView(AppModel& model, QWidget* parent = nullptr);

  /// Reads the codes while live unless a report of this car is held or a read is under way.
  void readOnAppear();
  /// CLOSE: back to the board page.
  void close();
  using QWidget::close;

  BigButton& readButton() const { return *read_; }
  BigButton& clearButton() const { return *clear_; }
  BigButton& closeButton() const { return *close_; }
  /// The page below the buttons, made afresh whenever what it shows changes.
  QWidget& content() const { return *content_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  QWidget* makeContent();

  AppModel& model_;
  QVBoxLayout* stack_;
  BigButton* read_;
  BigButton* clear_;
  BigButton* close_;
  QWidget* content_ = nullptr;
};

}  // namespace vantrel
