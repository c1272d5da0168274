#pragma once

#include <functional>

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

/// The size, from `pixels` down to `smallestScale` of it, at which a text whose width at a size is
/// `advance(size)` fits into `width`: `pixels` when it fits as it is, the smallest size when
/// nothing does.
double fittedPixels(double pixels, double width, double smallestScale, const std::function<double(double)>& advance);

}  // namespace vantrel
