/*
 * Keeps the window's state in memory and mirrors three of its values to an INI file. The
 * constructor reads them once, falling back to a default where the stored text is missing or
 * unknown. After that the getters answer from the members, and the setters of the stored values
 * emit `changed` first and then go through `write`.
 */
#include "model/SuiteState.h"

#include <QStandardPaths>

#include "model/AssignIfChanged.h"
#include "platform/AppInfo.h"

namespace vantrel {

namespace {

const QString sectionKey = QStringLiteral("suite.section");
const QString helpKey = QStringLiteral("suite.help");
const QString introKey = QStringLiteral("suite.intro");

// Only a stored boolean counts; the INI file gives back every value as text, so a boolean written
// by an earlier run reads as "true" or "false".
std::optional<bool> storedBool(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // Other types and other texts, such as "1" or "TRUE", give none, so the caller's default
  // applies.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = value.toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

}  // namespace

std::string_view SuiteState::rawValue(SuiteSection section) {
  switch (section) {
    case SuiteSection::log: return "log";
    case SuiteSection::tune: return "tune";
    case SuiteSection::listen: return "listen";
  }
  // Reached only by a value outside the enum; the switch has no default case, so compilers can
  // warn about a newly added section.
  return "log";
}

std::optional<SuiteSection> SuiteState::sectionNamed(std::string_view text) {
  for (SuiteSection section : sections) {
    if (rawValue(section) == text) return section;
  }
  return std::nullopt;
}

QString SuiteState::userDefaultsFile() {
  const QString name = QString::fromUtf8(AppInfo::name);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + name +
         QLatin1Char('/') + name + QStringLiteral(".ini");
}

SuiteState::SuiteState(const QString& defaultsFile, const QStringList& arguments, QObject* parent)
    : QObject(parent), defaults_(defaultsFile, QSettings::IniFormat) {
  // A missing key reads as an empty string, which names no section, so the first launch shows the
  // log.
  section_ = sectionNamed(defaults_.value(sectionKey).toString().toStdString()).value_or(SuiteSection::log);
  showHelp_ = storedBool(defaults_.value(helpKey)).value_or(false);
  introEnabled_ = storedBool(defaults_.value(introKey)).value_or(true);
  // Both must agree: the argument can only suppress the title screen, never bring it back when the
  // stored switch is off.
  showIntro_ = introEnabled_ && !arguments.contains(QStringLiteral("--no-intro"));
}

void SuiteState::write(const QString& key, const QVariant& value) {
  defaults_.setValue(key, value);
  // Writes to the file now instead of leaving it to a later automatic sync.
  defaults_.sync();
}

void SuiteState::setSection(SuiteSection section) {
  if (assignIfChanged(section_, section)) emit changed();
  // Stored outside the `if`, so choosing the current section still writes it. The length is passed
  // because a string view promises no terminating null.
  write(sectionKey, QString::fromUtf8(rawValue(section).data(), static_cast<qsizetype>(rawValue(section).size())));
}

void SuiteState::setShowHelp(bool show) {
  if (assignIfChanged(showHelp_, show)) emit changed();
  write(helpKey, show);
}

void SuiteState::setIntroEnabled(bool enabled) {
  if (assignIfChanged(introEnabled_, enabled)) emit changed();
  write(introKey, enabled);
}

void SuiteState::setShowIntro(bool show) {
  // Not stored: whether the title screen is up now concerns this run only, unlike `introEnabled_`.
  if (assignIfChanged(showIntro_, show)) emit changed();
}

void SuiteState::setIntroIsLaunch(bool launch) {
  if (assignIfChanged(introIsLaunch_, launch)) emit changed();
}

void SuiteState::toggleHelp() { setShowHelp(!showHelp_); }

}  // namespace vantrel
