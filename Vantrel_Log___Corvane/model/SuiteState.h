#pragma once

#include <optional>
#include <string_view>

#include <QObject>
#include <QSettings>
#include <QStringList>

namespace vantrel {

/// The section the window shows.
enum class SuiteSection { log, tune, listen };

/// The state of the window itself, apart from the logger: the section shown, whether the
/// cheat-sheet column is open and the title screen's switches. Made once; the shell, the menus, the
/// keys, the cheat sheet, the title screen and the Tune notice all read and change this instance.
/// Main thread only.
///
/// The section, the cheat-sheet switch and the title-screen switch persist in the user defaults
/// under "suite.section", "suite.help" and "suite.intro". Every assignment of one of them writes
/// its default at once, also one that changes nothing; `changed` is emitted only when a value
/// really changes.
class SuiteState final : public QObject {
  Q_OBJECT

 public:
  /// Every section, in the picker's order.
  static constexpr SuiteSection sections[] = {SuiteSection::log, SuiteSection::tune, SuiteSection::listen};

  /// "log", "tune" or "listen": the text a section is stored as.
  static std::string_view rawValue(SuiteSection section);
  /// The section stored as `text`, matched exactly (letter case too); none for any other text.
  static std::optional<SuiteSection> sectionNamed(std::string_view text);

  /// The user defaults of this user: an INI file in the user's configuration folder.
  static QString userDefaultsFile();

  /// Reads the three defaults from the INI file `defaultsFile` and the launch `arguments`: "--no-intro"
  /// skips the title screen of this launch without changing the stored default.
  SuiteState(const QString& defaultsFile, const QStringList& arguments, QObject* parent = nullptr);

  SuiteSection section() const { return section_; }
  bool showHelp() const { return showHelp_; }
  bool introEnabled() const { return introEnabled_; }
  bool showIntro() const { return showIntro_; }
  /// The title screen showing now is the one of the launch (its cancel quits the program).
  bool introIsLaunch() const { return introIsLaunch_; }

  void setSection(SuiteSection section);
  void setShowHelp(bool show);
  void setIntroEnabled(bool enabled);
  void setShowIntro(bool show);
  void setIntroIsLaunch(bool launch);

  /// Opens the cheat-sheet column when closed, closes it when open.
  void toggleHelp();

 signals:
  void changed();

 private:
  void write(const QString& key, const QVariant& value);

  QSettings defaults_;
  bool introIsLaunch_ = true;
  SuiteSection section_ = SuiteSection::log;
  bool showHelp_ = false;
  bool introEnabled_ = true;
  bool showIntro_ = true;
};

}  // namespace vantrel
