/*
 * Sets up a QLabel as a section heading, with font, colour, insets and height fixed at
 * construction.
 */
#include "views/widgets/SectionTitle.h"

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int leadingInset = 5;
constexpr int topInset = 3;
constexpr int rowHeight = 27;

}  // namespace

SectionTitle::SectionTitle(const QString& text, Color color, QWidget* parent) : QLabel(text, parent) {
  setFont(systemFont(32.0 / 3.0, true));
  setTextColor(*this, color);
  setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  setContentsMargins(leadingInset, topInset, 0, 0);
  // The top margin comes out of the label's height, so 27 + 3 = 30 leaves 27 for the text.
  setMinimumHeight(rowHeight + topInset);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

}  // namespace vantrel
