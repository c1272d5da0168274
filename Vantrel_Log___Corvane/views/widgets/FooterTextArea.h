#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "model/FooterText.h"

namespace vantrel {

/// The text at the end of a bar of buttons: a few lines in the room the bar leaves it. Where the
/// whole text does not fit, its parts give way as each says (`FooterLayout`), key hints by whole
/// hints, so no word is cut inside; the pointer reads the text whole over it.
class FooterTextArea final : public QWidget {
 public:
  /// How the text is set.
  struct Look {
    double pixels = 12;       ///< the regular system font's size
    int lines = 2;            ///< the most lines it takes
    double leadingPadding = 0;
    /// Where the lines lie across the area: from its leading edge or against its trailing edge.
    Qt::Alignment alignment = Qt::AlignLeading;
  };

  explicit FooterTextArea(Look look, QWidget* parent = nullptr);

  /// Shows `text`, coloured as its emphasis says.
  void setText(FooterText text);
  const FooterText& text() const { return text_; }
  /// The text as drawn in the area's width now.
  QString shown() const;
  /// The width of the whole text on one line, padding included.
  double oneLineWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font() const;
  QRectF box() const;
  QString fit(double room) const;

  Look look_;
  FooterText text_;
  // The text fitted to the width it was last drawn in.
  mutable std::optional<QString> fitted_;
  mutable int fittedWidth_ = -1;
};

}  // namespace vantrel
