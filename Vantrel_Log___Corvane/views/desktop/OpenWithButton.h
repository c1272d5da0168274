#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QToolButton>

#include "views/desktop/DesktopApplications.h"

class QMenu;

namespace vantrel {

class AppModel;
class ButtonBar;

/// "OPEN WITH...": a menu button, 160 × 52 unless the row it stands in asks for another size, that
/// opens one file (a pull, a LISTEN recording) in another application, chosen from those the
/// desktop offers for the file's type. In a `ButtonBar` too narrow for its face it narrows with the
/// buttons beside it, its caption shrinking as theirs do. The menu is made afresh each time it opens; the chosen
/// application gets the file through the model, which tells the person when the desktop could not
/// start it or the file is gone. A file no application opens gets a menu of one disabled entry that
/// says so. Without a file the button is dim and disabled.
class OpenWithButton final : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int faceWidth = 160;
  static constexpr int faceHeight = 52;

  /// A button of the size `face` for `url`.
  OpenWithButton(AppModel& model, std::optional<std::filesystem::path> url, QSize face = {faceWidth, faceHeight},
                 QWidget* parent = nullptr);

  const std::optional<std::filesystem::path>& url() const { return url_; }
  /// Makes `button`, which stands in `bar`, the button for `url`: a button is made for one file, so
  /// another file gets a new button of the same size in the old one's place.
  static void showFor(const std::optional<std::filesystem::path>& url, OpenWithButton*& button, ButtonBar& bar);
  /// The narrowest face that shows the caption whole, shrunk as far as it may shrink.
  static int leastWidth();

  /// The menu's items for the file: the desktop's applications for its type; none without a file.
  std::vector<DesktopApplications::Application> applications() const;
  /// An item's title: the name the desktop shows for the application.
  static QString appName(const DesktopApplications::Application& application);
  /// Opens the file with `application`, without waiting for it; the model tells a refusal.
  void open(const DesktopApplications::Application& application) const;

  QSize sizeHint() const override { return face_; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillMenu();

  AppModel& model_;
  std::optional<std::filesystem::path> url_;
  QSize face_;
  QMenu* menu_;
};

}  // namespace vantrel
