#pragma once

#include <QScrollArea>

namespace vantrel {

class SectionTitle;

/// The frame both kinds of board draw their tiles in: a scroll area on the window's background
/// whose content is as wide as the viewport and is laid out again whenever the board is resized.
/// The content is inset 8 on every side, and every tile has a margin of `spacing` around it.
class BoardFrame : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr double spacing = 4;
  static constexpr double inset = 8;

  /// The width the tiles are laid out in: the board's width less 30.
  double room() const;

 protected:
  explicit BoardFrame(QWidget* parent);

  /// What the tiles and titles are placed on.
  QWidget& content() { return *content_; }
  /// Places the titles and tiles for the board's present width.
  virtual void layOut() = 0;
  void resizeEvent(QResizeEvent* event) override;

  /// Puts `title` across the content with its top at `y`; the height it takes.
  int placeTitle(SectionTitle& title, int y) const;
  /// Makes the content tall enough for what ends at `bottom`, with the inset under it.
  void endLayout(int bottom);
  /// A length in whole pixels, rounded down.
  static int whole(double value);

 private:
  QWidget* content_;
};

}  // namespace vantrel
