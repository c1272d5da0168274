/*
 * Puts questions and messages to the user through Qt's dialogs, and reaches the clipboard and the
 * desktop's file opening, turning standard strings and paths into Qt's types and back. The dialogs
 * run over window_ and hold the caller until the user answers, while Qt goes on handling events. A
 * cancelled prompt or file choice comes back as an empty optional.
 */
#include "views/WidgetServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "platform/LogText.h"

namespace vantrel {

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void WidgetServices::alert(const std::string& message, const std::string& informative) {
  QMessageBox box(window_);
  box.setText(qText(message));
  box.setInformativeText(qText(informative));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

std::optional<std::string> WidgetServices::promptText(const std::string& message, const std::string& informative,
                                                      const std::string& initial) {
  QInputDialog dialog(window_);
  dialog.setWindowTitle(qText(message));
  // Without an informative text the message serves as both title and label; with one, the label
  // holds both, a blank line apart.
  dialog.setLabelText(informative.empty() ? qText(message) : qText(message + "\n\n" + informative));
  dialog.setTextValue(qText(initial));
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancel"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const std::string answer = dialog.textValue().toStdString();
  const std::string_view trimmed = LogText::trimmedBlanks(answer);
  // An answer with nothing left after trimming counts as a cancel. The view points into answer, so
  // the return copies the text out.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool WidgetServices::confirmYesNo(const std::string& message) {
  QMessageBox box(window_);
  box.setText(qText(message));
  box.setStandardButtons(QMessageBox::No | QMessageBox::Yes);
  // With No as the default, Enter declines; any result but Yes gives false.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::filesystem::path> WidgetServices::chooseFile(const std::string& title,
                                                                const std::vector<std::string>& extensions,
                                                                const std::optional<std::filesystem::path>& folder) {
  QStringList patterns;
  for (const std::string& extension : extensions) patterns << QStringLiteral("*.") + qText(extension);
  // Extensions come without their dot: csv and txt make the one filter "*.csv *.txt", which shows
  // both kinds together. An empty list sets no filter.
  const QString filter = patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' '));
  const QString chosen = QFileDialog::getOpenFileName(window_, qText(title),
                                                      folder ? QString::fromStdString(folder->string()) : QString(), filter);
  // The dialog returns an empty string when it is cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

void WidgetServices::setText(const std::string& text) { QGuiApplication::clipboard()->setText(qText(text)); }

bool WidgetServices::open(const std::filesystem::path& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

}  // namespace vantrel
