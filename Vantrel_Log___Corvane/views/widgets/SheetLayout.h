#pragma once

#include <QSize>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace vantrel {

class BigButton;

/// Lays `sheet` out as the program's sheets look: on the background colour, padded 20 on every
/// side, at least `minimum` in size. Returns the sheet's vertical stack, its items `spacing` apart.
QVBoxLayout* sheetStack(QDialog& sheet, int spacing, QSize minimum);

/// The button row at the foot of a sheet: a flexible space, then CLOSE (110 by 44, caption size
/// 12), which closes `sheet` as a rejection. `close` is set to the button.
QWidget* sheetCloseRow(QDialog& sheet, BigButton*& close);

}  // namespace vantrel
