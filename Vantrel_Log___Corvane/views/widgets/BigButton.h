#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "model/ButtonLook.h"
#include "views/widgets/FitText.h"
#include "views/widgets/HoverButton.h"
#include "views/widgets/PictureCache.h"

namespace vantrel {

/// The bordered command button every screen uses: a bold one-line caption on a square-cornered,
/// filled frame whose colours follow `ButtonLook`. It takes no keyboard focus, so Space and Return
/// stay with the window's keys.
class BigButton final : public HoverButton {
  Q_OBJECT

 public:
  struct Fields {
    QString caption;
    bool primary = false;  ///< the main action of its group: filled with the accent when enabled
    bool on = false;       ///< a latched state is active: filled red
    bool armed = false;    ///< ready or selected: accent caption and border, not filled
    bool enabled = true;   ///< false greys the button out and makes it inert
    /// Fixed width; none takes all the width offered.
    std::optional<double> width;
    double height = 36;
    /// The text size unit: the caption is `size` × 4 ÷ 3 pixels.
    double size = 12;
    std::function<void()> action;  ///< run on click
  };

  /// How a caption is shown in a given width: at its full size when it fits, else shrunk as far as
  /// half its size, and cut with "…" when even that is too wide. Never more than one line.
  using FittedCaption = FittedText;
  static FittedCaption fitCaption(const QString& caption, double pixels, double width);

  /// The space between the caption and each side of the frame.
  static constexpr double captionInset = 6;
  /// The narrowest frame that still shows `caption`, whose full size is `pixels`, whole: shrunk as
  /// far as it may shrink.
  static int leastWidthFor(const QString& caption, double pixels);

  explicit BigButton(Fields fields, QWidget* parent = nullptr);

  /// Shows new fields; the view that owns the button calls it when what the button shows changes.
  void setFields(Fields fields);
  const Fields& fields() const { return fields_; }

  ButtonLook look() const;

  /// The narrowest frame that still shows the caption whole, shrunk as far as it may shrink.
  int leastWidth() const;
  /// The narrowest frame that shows the caption whole at its full size.
  int wholeWidth() const;
  /// The caption as the button shows it at its width now: maybe shrunk, maybe cut with "…".
  FittedCaption shownCaption() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double captionPixels() const { return fields_.size * 4.0 / 3.0; }
  /// The frame that holds `caption` whole at `pixels`.
  static int frameWidthAt(const QString& caption, double pixels);
  void paintPicture(QPainter& painter, const ButtonLook& colours) const;

  /// What the kept picture was painted from.
  struct Drawn {
    ButtonLook look;
    QString caption;
    double pixels = 0;

    bool operator==(const Drawn&) const = default;
  };

  Fields fields_;
  std::optional<Drawn> drawn_;
  PictureCache picture_;
};

}  // namespace vantrel
