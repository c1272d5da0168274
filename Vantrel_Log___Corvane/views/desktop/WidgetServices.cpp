/*
 * Joins the model's interfaces for prompts, file choice, clipboard and desktop to the Qt code that
 * carries them out, mostly by forwarding with the strings converted. The parent window is held
 * through a QPointer, which turns null when the window is destroyed, so a later dialog has no
 * parent instead of a dangling one.
 */
#include "views/desktop/WidgetServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

#include "views/desktop/DesktopApplications.h"
#include "views/desktop/ModalPrompts.h"
#include "views/desktop/RevealFile.h"

namespace vantrel {

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void WidgetServices::alert(const std::string& message, const std::string& informative) {
  ModalPrompts::alert(window_, message, informative);
}

std::optional<std::string> WidgetServices::promptText(const std::string& message, const std::string& informative,
                                                      const std::string& initial) {
  return ModalPrompts::promptText(window_, message, informative, initial);
}

bool WidgetServices::confirmYesNo(const std::string& message) { return ModalPrompts::confirmYesNo(window_, message); }

std::optional<std::filesystem::path> WidgetServices::chooseFile(const std::string& title,
                                                                const std::vector<std::string>& extensions,
                                                                const std::optional<std::filesystem::path>& folder) {
  QStringList patterns;
  // Extensions are given without their dot: "csv" and "txt" make the filter "*.csv *.txt". An
  // empty list leaves the filter empty, and the dialog then shows every file.
  for (const std::string& extension : extensions) patterns << QStringLiteral("*.") + qText(extension);
  const QString filter = patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' '));
  const QString chosen = QFileDialog::getOpenFileName(window_, qText(title),
                                                      folder ? QString::fromStdString(folder->string()) : QString(), filter);
  // Qt reports a cancelled dialog as an empty name.
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

void WidgetServices::setText(const std::string& text) { QGuiApplication::clipboard()->setText(qText(text)); }

DesktopOpener::Refusal WidgetServices::open(const std::filesystem::path& path) {
  return DesktopApplications::openWithDefault(path);
}

DesktopOpener::Refusal WidgetServices::reveal(const std::filesystem::path& file) { return revealFile(file); }

DesktopOpener::Refusal WidgetServices::openWith(const std::string& applicationID, const std::filesystem::path& file) {
  return DesktopApplications::open(applicationID, file);
}

bool WidgetServices::openWebPage(const std::string& address) {
  // Strict parsing makes a malformed address an invalid URL, which is refused with false, where
  // the tolerant mode would try to repair it. True means that the desktop took the address, not
  // that the page loaded.
  return QDesktopServices::openUrl(QUrl(qText(address), QUrl::StrictMode));
}

}  // namespace vantrel
