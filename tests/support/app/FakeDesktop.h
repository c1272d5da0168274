#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Clipboard.h"
#include "model/DesktopOpener.h"
#include "model/FilePicker.h"

namespace vantrel::test {

/// The desktop as the model sees it, without one: an open panel answering from a script (none,
/// that is Cancel, when the script is empty), a clipboard that keeps its text, and an opener that
/// records what it was asked to open (paths, files to show, files with their application and web
/// pages apart) and that refuses, with `refusal` as its reason, while `openSucceeds` is off.
class FakeDesktop final : public FilePicker, public Clipboard, public DesktopOpener {
 public:
  /// What an open panel was asked to show.
  struct Panel {
    std::string title;
    std::vector<std::string> extensions;
    std::optional<std::filesystem::path> folder;
  };

  std::vector<Panel> panels;
  std::deque<std::optional<std::filesystem::path>> choices;
  std::optional<std::string> clipboardText;
  std::vector<std::filesystem::path> opened;
  std::vector<std::filesystem::path> revealed;
  std::vector<std::pair<std::string, std::filesystem::path>> openedWith;
  std::vector<std::string> openedPages;
  bool openSucceeds = true;
  std::string refusal = "no application is set to open it";

  std::optional<std::filesystem::path> chooseFile(const std::string& title, const std::vector<std::string>& extensions,
                                                  const std::optional<std::filesystem::path>& folder) override {
    panels.push_back({title, extensions, folder});
    if (choices.empty()) return std::nullopt;
    std::optional<std::filesystem::path> choice = std::move(choices.front());
    choices.pop_front();
    return choice;
  }

  void setText(const std::string& text) override { clipboardText = text; }

  Refusal open(const std::filesystem::path& path) override {
    opened.push_back(path);
    return outcome();
  }

  Refusal reveal(const std::filesystem::path& file) override {
    revealed.push_back(file);
    return outcome();
  }

  Refusal openWith(const std::string& applicationID, const std::filesystem::path& file) override {
    openedWith.emplace_back(applicationID, file);
    return outcome();
  }

  bool openWebPage(const std::string& address) override {
    openedPages.push_back(address);
    return openSucceeds;
  }

 private:
  Refusal outcome() const { return openSucceeds ? Refusal() : Refusal(refusal); }
};

}  // namespace vantrel::test
