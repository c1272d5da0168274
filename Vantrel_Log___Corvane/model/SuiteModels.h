#pragma once

#include <QStringList>

#include <functional>

#include "model/AppModel.h"
#include "model/ListenModel.h"
#include "model/SuiteState.h"

namespace vantrel {

/// The program's three long-lived state objects, each the only one of its kind, made in this order
/// and kept until the program ends: the window state, the logger model and LISTEN.
class SuiteModels {
 public:
  /// What CONNECT says while LISTEN is on.
  static constexpr const char* listenRefusal =
      "LISTEN is on. CONNECT would ask the ECU after all, with the Accessport on the cable: stop listening first.";
  /// Why LISTEN stops when the logger it taps disconnects.
  static constexpr const char* loggerDisconnected = "the logger was disconnected";

  SuiteModels(const QString& defaultsFile, const QStringList& arguments, AppModel::Services services);

  SuiteState suite;
  AppModel log;
  ListenModel listen;

  /// Joins the models when the window first shows: LISTEN gets the logger; CONNECT is refused while
  /// LISTEN is on; a DISCONNECT stops a LISTEN that receives through the logger's cable; and with
  /// the "simulate" setting on, the simulated session starts at once. Runs its work only once.
  void wireModels();

  /// The quit's first step, while the event loop still runs: stops LISTEN, as the last step would
  /// first, then lets the logger write what closing its pull writes (`AppModel::quitWhenSaved`),
  /// which calls `ready` once it is written.
  void quitWhenSaved(std::function<void()> ready);

  /// The quit step: stops LISTEN (waiting a while for its files and the cable), then the logger.
  void prepareForTermination();

 private:
  bool wired_ = false;
};

}  // namespace vantrel
