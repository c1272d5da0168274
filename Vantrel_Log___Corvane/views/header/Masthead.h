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
/// In a narrow band the parts give way in one order at every width, so none ever covers another and
/// a wider band never shows less: a user page tab wider than 150 for its long caption narrows to
/// 150, and the user tabs to the width that shows their captions whole at full size; the logo is
/// its disc alone; the vehicle line is cut short with "…" (its hover help keeps it whole) down to
/// `vehicleFloor`; the page tabs give way further (`PageTabs`: smaller captions, then fewer tabs
/// down to one at its floor). Only a band too narrow for that beside the disc and `vehicleFloor`
/// cuts the vehicle line further, to nothing at last.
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
  /// line and the page tabs at their least.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// How the band's parts share `room`, the width left of the right margin and the least gap.
  struct Shares {
    bool discOnly = false;
    int vehicle = 0;  ///< the vehicle line's width
    int tabs = 0;     ///< the page tabs' width
  };
  Shares shares(int room) const;
  /// The vehicle line's whole width.
  int vehicleWidth() const;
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
