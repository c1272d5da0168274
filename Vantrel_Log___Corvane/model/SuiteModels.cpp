#include "model/SuiteModels.h"

namespace vantrel {

SuiteModels::SuiteModels(const QString& defaultsFile, const QStringList& arguments, AppModel::Services services)
    : suite(defaultsFile, arguments), log(std::move(services)) {}

void SuiteModels::wireModels() {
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
  if (log.state().simulate) log.connect();
}

}  // namespace vantrel
