/*
 * Builds the shared parts of a dialog sheet: sheetStack installs the padded layout on the sheet
 * itself, while sheetCloseRow returns a row without a parent, which the caller must place.
 */
#include "views/widgets/SheetLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

constexpr int padding = 20;

}  // namespace

QVBoxLayout* sheetStack(QDialog& sheet, int spacing, QSize minimum) {
  fillBackground(sheet, Theme::bg);
  sheet.setMinimumSize(minimum);
  auto* stack = new QVBoxLayout(&sheet);
  stack->setContentsMargins(padding, padding, padding, padding);
  stack->setSpacing(spacing);
  return stack;
}

QWidget* sheetCloseRow(QDialog& sheet, BigButton*& close) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  // The action holds a reference to the sheet, so the button must not be used after the sheet is
  // gone.
  close = new BigButton(
      {.caption = QStringLiteral("CLOSE"), .width = 110, .height = 44, .size = 12, .action = [&sheet] { sheet.reject(); }});
  layout->addWidget(close, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace vantrel
