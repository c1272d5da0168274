#pragma once

#include <QString>

namespace vantrel {

/// A one-line text as it is shown in a given width: at its full size when it fits, else shrunk as
/// far as `smallestScale` of that size, and cut with "…" when even that is too wide.
struct FittedText {
  QString text;
  double pixels = 0;
};

/// Fits `text` in the system font at `pixels`, bold or regular, into `width`.
FittedText fitText(const QString& text, double pixels, bool bold, double width, double smallestScale);

}  // namespace vantrel
