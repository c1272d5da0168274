#pragma once

#include <QPointer>
#include <QWidget>

#include "model/Clipboard.h"
#include "model/DesktopOpener.h"
#include "model/FilePicker.h"
#include "model/Prompter.h"

namespace vantrel {

/// The model's ways to the person, built on Qt Widgets: modal dialogs over `window`, the system
/// clipboard and the desktop's openers.
class WidgetServices final : public Prompter, public FilePicker, public Clipboard, public DesktopOpener {
 public:
  /// Dialogs are shown over `window` once it is set; before that they have no parent.
  void setWindow(QWidget* window) { window_ = window; }

  void alert(const std::string& message, const std::string& informative) override;
  std::optional<std::string> promptText(const std::string& message, const std::string& informative,
                                        const std::string& initial) override;
  bool confirmYesNo(const std::string& message) override;

  std::optional<std::filesystem::path> chooseFile(const std::string& title, const std::vector<std::string>& extensions,
                                                  const std::optional<std::filesystem::path>& folder) override;

  void setText(const std::string& text) override;

  Refusal open(const std::filesystem::path& path) override;
  Refusal reveal(const std::filesystem::path& file) override;
  Refusal openWith(const std::string& applicationID, const std::filesystem::path& file) override;
  bool openWebPage(const std::string& address) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace vantrel
