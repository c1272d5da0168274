#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vantrel {

class BigButton;

/// The note of a LISTEN recording, as read when the sheet was asked for: its text in the
/// monospaced font, selectable and scrolling, over a CLOSE row. Shown over the LISTEN recordings
/// browser; the note is not read again while the sheet is up.
class ListenNoteSheet final : public QDialog {
  Q_OBJECT

 public:
  explicit ListenNoteSheet(const QString& text, QWidget* parent = nullptr);

  QPlainTextEdit& text() const { return *text_; }
  BigButton& closeButton() const { return *closeButton_; }

 private:
  QPlainTextEdit* text_;
  BigButton* closeButton_ = nullptr;
};

}  // namespace vantrel
