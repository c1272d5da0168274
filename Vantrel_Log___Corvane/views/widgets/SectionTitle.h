#pragma once

#include <QLabel>

#include "model/Theme.h"

namespace vantrel {

/// A coloured section heading: bold text at 32/3 pixels, at the leading edge of a row at least 27
/// pixels high, set in 5 pixels from the leading side and 3 from the top.
class SectionTitle final : public QLabel {
  Q_OBJECT

 public:
  SectionTitle(const QString& text, Color color, QWidget* parent = nullptr);
};

}  // namespace vantrel
