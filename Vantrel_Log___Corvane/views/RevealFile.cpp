/*
 * Asks the file manager over D-Bus first and falls back to opening the parent folder through
 * QDesktopServices, whose result is then the answer.
 */
#include "views/RevealFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace vantrel {

namespace {

bool showItems(const std::filesystem::path& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The call takes URIs, not paths, so a space in the name is sent as %20.
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();
  // Blocks the caller for up to 3 seconds; an error or a timeout is not a reply message and counts
  // as failure.
  return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool revealFile(const std::filesystem::path& file) {
  if (showItems(file)) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

}  // namespace vantrel
