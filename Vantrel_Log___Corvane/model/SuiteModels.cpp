/*
 * Ties the three models together for start and quit. `wireModels` installs the hooks through which
 * the logger and LISTEN restrain each other, and both quit paths stop LISTEN before the logger.
 */
#include "model/SuiteModels.h"

#include <QCoreApplication>

#include <utility>

namespace vantrel {

SuiteModels::SuiteModels(const QString& defaultsFile, const QStringList& arguments, AppModel::Services services)
    : suite(defaultsFile, arguments), log(std::move(services)), listen(log.clock(), log.executor()) {
  // Quitting ends LISTEN first, its recording and its share of the cable, then the logger.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    // A direct connection would let the logger end before LISTEN has stopped.
    QObject::disconnect(application, &QCoreApplication::aboutToQuit, &log, &AppModel::prepareForTermination);
    QObject::connect(application, &QCoreApplication::aboutToQuit, &log, [this] { prepareForTermination(); });
  }
}

void SuiteModels::quitWhenSaved(std::function<void()> ready) {
  listen.stop(std::nullopt);
  log.quitWhenSaved(std::move(ready));
}

void SuiteModels::prepareForTermination() {
  listen.prepareForTermination();
  log.prepareForTermination();
}

void SuiteModels::wireModels() {
  // A second call would connect the simulated session again.
  if (wired_) return;
  wired_ = true;

  listen.log = &log;
  log.connectRefusal = [this]() -> std::optional<std::string> {
    if (listen.isOn()) return listenRefusal;
    return std::nullopt;
  };
  log.beforeDisconnect = [this] {
    if (listen.tapping()) listen.stop(loggerDisconnected);
  };
  // Comes last, so the session starts with the hooks in place.
  if (log.state().simulate) log.connect();
}

}  // namespace vantrel
