#include "views/diag/DiagParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::DiagParts {

QLabel* label(const QString& text, double pixels, bool bold, Color color) {
  auto* made = new QLabel(text);
  made->setFont(systemFont(pixels, bold));
  setTextColor(*made, color);
  return made;
}

QLabel* explanation(const QString& text) {
  QLabel* made = label(text, 34.0 / 3.0, false, Theme::dim);
  made->setWordWrap(true);
  // As tall as its lines at the width the card gives it (its height for that width), no taller:
  // the height a wrapped label asks for on its own is for a narrower guess at its width, and as
  // a least height it left empty bands in the cards. Any spare height goes below the text.
  made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  made->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  return made;
}

QLabel* rowLabel(const QString& words) {
  QLabel* made = label(words.toUpper(), 32.0 / 3.0, true, Theme::dim);
  made->setFixedWidth(px(rowLabelWidth));
  return made;
}

QHBoxLayout* row() {
  auto* made = new QHBoxLayout;
  made->setContentsMargins(0, 0, 0, 0);
  return made;
}

QLabel* selectable(QLabel* made) {
  made->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return made;
}

QWidget* box(double spacing) {
  auto* made = new QWidget;
  auto* stack = new QVBoxLayout(made);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(px(spacing));
  return made;
}

void discard(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearBox(QWidget& box) {
  for (QWidget* child : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) discard(child);
}

void recaption(BigButton& button, const QString& caption) {
  if (button.fields().caption == caption) return;
  BigButton::Fields fields = button.fields();
  fields.caption = caption;
  button.setFields(std::move(fields));
}

void refit(BigButton& button, BigButton::Fields fields) {
  const BigButton::Fields& shown = button.fields();
  if (shown.caption == fields.caption && shown.primary == fields.primary && shown.on == fields.on &&
      shown.armed == fields.armed && shown.enabled == fields.enabled && shown.width == fields.width &&
      shown.height == fields.height && shown.size == fields.size) {
    return;
  }
  button.setFields(std::move(fields));
}

}  // namespace vantrel::DiagParts
