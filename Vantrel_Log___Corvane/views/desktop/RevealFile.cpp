/*
 * Asks the file manager over the session bus to select the file, and opens the parent folder when
 * that call brings no proper reply.
 */
#include "views/desktop/RevealFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QUrl>

#include "views/desktop/DesktopApplications.h"

namespace vantrel {

namespace {

bool showItems(const std::filesystem::path& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The call takes URIs rather than paths, so a space in a file name has to travel as %20.
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
  call << QStringList{uri} << QString();
  // Blocks for at most 3000 ms; a timeout arrives as an error message and so leads to the fallback
  // as well.
  return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

std::optional<std::string> revealFile(const std::filesystem::path& file) {
  if (showItems(file)) return std::nullopt;
  return DesktopApplications::openWithDefault(file.parent_path());
}

}  // namespace vantrel
