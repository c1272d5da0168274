/*
 * Makes a styled QLabel, which the caller owns when the parent is null.
 */
#include "views/widgets/TextLabel.h"

#include <QLabel>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

QLabel* textLabel(const QString& text, double pixels, bool bold, Color colour, QWidget* parent) {
  auto* made = new QLabel(text, parent);
  made->setFont(systemFont(pixels, bold));
  setTextColor(*made, colour);
  // Without this, QLabel would guess the format and could render tags in the text as markup.
  made->setTextFormat(Qt::PlainText);
  return made;
}

}  // namespace vantrel
