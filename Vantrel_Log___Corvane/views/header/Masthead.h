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
///
/// In a narrow band the parts give way in this order, so none ever covers another: a user page tab
/// wider than 150 for its long caption narrows to 150, and the user tabs to the width that shows
/// their captions whole at full size; the vehicle line is cut short with "…" (its hover help keeps
/// it whole) down to `vehicleFloor`; the page tabs give way further (`PageTabs`), and where even
/// their least does not fit beside the whole logo and that much of the vehicle line, the logo is
/// its disc alone. Only a band too narrow for the tabs' fixed part beside the disc and
/// `vehicleFloor` cuts the vehicle line further.
class Masthead final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int bandHeight = 64;
  static constexpr int lineHeight = 2;
  /// The least width the vehicle line keeps while the tabs can give way.
  static constexpr int vehicleFloor = 120;

  explicit Masthead(AppModel& model, QWidget* parent = nullptr);

  Logo& logo() const { return *logo_; }
  QLabel& vehicleLine() const { return *vehicle_; }
  PageTabs& tabs() const { return *tabs_; }

  /// The band with every part at its own width; the least, with the logo's disc alone, no vehicle
  /// line and the user tabs scrolled.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  /// Places the logo, the vehicle line and the tabs in the band's width as it is now.
  void layOut();

  AppModel& model_;
  Logo* logo_;
  QLabel* vehicle_;
  PageTabs* tabs_;
  QString vehicleText_;
  bool simulating_ = false;
};

}  // namespace vantrel
