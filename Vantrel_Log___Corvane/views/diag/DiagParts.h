#pragma once

#include <cmath>
#include <vector>

#include <QString>
#include <QWidget>

#include "model/Theme.h"
#include "views/widgets/BigButton.h"

class QHBoxLayout;
class QLabel;

namespace vantrel {

/// The building blocks the DIAG panel's cards share: its texts, rows and the lists it draws anew.
namespace DiagParts {

/// The width of a row's label, so that the controls of the rows below each other line up.
inline constexpr double rowLabelWidth = 160;

/// A length in points as whole pixels.
inline int px(double points) { return static_cast<int>(std::lround(points)); }

/// A one-colour text in the system font at `pixels`.
QLabel* label(const QString& text, double pixels, bool bold, Color color);
/// Dim regular text that wraps onto as many lines as the card's width needs, never cut short.
QLabel* explanation(const QString& text);
/// A row's label: its words in upper case, bold, dim, `rowLabelWidth` wide.
QLabel* rowLabel(const QString& words);
/// A horizontal stack without margins.
QHBoxLayout* row();
/// Makes the text one the person can select and copy.
QLabel* selectable(QLabel* made);
/// A widget holding a vertical stack without margins, `spacing` apart: a list drawn anew.
QWidget* box(double spacing);

/// Takes a widget out of the panel at once and deletes it later: a list drawn anew may be dropping
/// the very button being clicked.
void discard(QWidget* widget);
/// Discards every widget of a box.
void clearBox(QWidget& box);

/// The box's children of type `Child` named `name`, in the order they were made.
template <class Child>
std::vector<Child*> childrenOf(const QWidget& box, const char* name) {
  std::vector<Child*> found;
  for (Child* child : box.findChildren<Child*>(QString::fromUtf8(name))) found.push_back(child);
  return found;
}

/// Gives the button a new caption, leaving it alone when it has that one already.
void recaption(BigButton& button, const QString& caption);
/// Gives the button `fields` unless it shows them already: a redraw for every status would
/// otherwise lay the whole panel out again. The action is not compared; a button keeps its own.
void refit(BigButton& button, BigButton::Fields fields);

}  // namespace DiagParts

}  // namespace vantrel
