/*
 * Builds a read-only dialog that shows the given text in a frameless, monospaced box, which takes
 * all the spare height above a close row.
 */
#include "views/listen/ListenNoteSheet.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SheetLayout.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int spacing = 10;

}  // namespace

ListenNoteSheet::ListenNoteSheet(const QString& text, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(text)) {
  QVBoxLayout* stack = sheetStack(*this, spacing, {820, 520});
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setFont(monospacedFont(12));
  text_->setFrameShape(QFrame::NoFrame);
  // The palette is changed on a copy and set back, so the roles other than these two keep their
  // colours.
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Base, toQColor(Theme::bg));
  palette.setColor(QPalette::Text, toQColor(Theme::text));
  text_->setPalette(palette);
  stack->addWidget(text_, 1);
  stack->addWidget(sheetCloseRow(*this, closeButton_));
}

}  // namespace vantrel
