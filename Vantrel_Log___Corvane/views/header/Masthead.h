#pragma once

#include <QWidget>

class QLabel;

namespace vantrel {

class AppModel;
class Logo;
class PageTabs;

/// The top band of the Log section, 64 high: the logo, the vehicle line ("SIMULATOR   /   NO
/// VEHICLE" in pink while simulating), the page tabs at the right, and along the bottom a 2-high
/// line running from cyan at the left to pink at the right.
class Masthead final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int bandHeight = 64;
  static constexpr int lineHeight = 2;

  explicit Masthead(AppModel& model, QWidget* parent = nullptr);

  Logo& logo() const { return *logo_; }
  QLabel& vehicleLine() const { return *vehicle_; }
  PageTabs& tabs() const { return *tabs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  AppModel& model_;
  Logo* logo_;
  QLabel* vehicle_;
  PageTabs* tabs_;
  bool simulating_ = false;
};

}  // namespace vantrel
