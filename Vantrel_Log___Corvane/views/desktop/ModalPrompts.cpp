/*
 * Builds each dialog on the stack, runs it in its own event loop and turns the way it was closed
 * into a plain value. Labels, field and buttons are children of the dialog, so they are destroyed
 * with it when the function returns, and nothing is kept between calls. The caller's thread stays
 * inside `exec` meanwhile, but events go on being handled there, so other code can run before the
 * answer comes back.
 */
#include "views/desktop/ModalPrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/PromptAnswer.h"
#include "platform/AppInfo.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::ModalPrompts {

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrappingLabel(const QString& text, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(systemFont(TextStyle::body, bold));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

std::optional<std::string> promptText(QWidget* parent, const std::string& message, const std::string& informative,
                                      const std::string& initial) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromUtf8(AppInfo::name));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(wrappingLabel(qText(message), true, &dialog));
  if (!informative.empty()) layout->addWidget(wrappingLabel(qText(informative), false, &dialog));

  auto* field = new QLineEdit(qText(initial), &dialog);
  field->setFixedSize(fieldWidth, fieldHeight);
  layout->addWidget(field);

  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  field->setFocus();
  // With the initial text selected, the first key typed replaces it, while an arrow key keeps it
  // for editing.
  field->selectAll();
  // Cancel, Escape and closing the window all end in a rejected dialog, so the field is read only
  // after OK or Return.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return promptAnswer(field->text());
}

bool confirmYesNo(QWidget* parent, const std::string& message) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(AppInfo::name));
  box.setText(qText(message));
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
  QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
  box.setDefaultButton(no);
  // Closing the window counts as the escape button too, so dismissing the question in any way
  // gives No.
  box.setEscapeButton(no);
  box.exec();
  // The button is compared by pointer because `exec` returns no meaningful code for buttons added
  // by hand.
  return box.clickedButton() == yes;
}

void alert(QWidget* parent, const std::string& message, const std::string& informative) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(AppInfo::name));
  box.setText(qText(message));
  box.setInformativeText(qText(informative));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace vantrel::ModalPrompts
