#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "model/ListenControls.h"

namespace vantrel {

class BigButton;
class FooterTextArea;

/// LISTEN's control bar: LISTEN, RECORD, LOGS and, while the logger runs, DISCONNECT LOGGER,
/// `spacing` apart, then the hint against the bar's end. In a bar too narrow for the buttons at
/// their own widths and the hint, they give way as `ButtonRow` says: the buttons narrow to their
/// captions, the hint takes its second line and at last gives up words from its end, "…" after
/// the last one shown and the whole hint in its hover. The buttons never touch.
class ListenBar final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int padding = 12;
  static constexpr int spacing = 14;
  static constexpr double hintPixels = 12;
  static constexpr int hintLines = 2;
  /// The most the hint keeps while the buttons can narrow: two lines of it hold the longest hint
  /// whole. A shorter hint keeps only its own width.
  static constexpr double hintRoom = 130;

  /// What each button does.
  struct Actions {
    std::function<void()> listen;
    std::function<void()> record;
    std::function<void()> logs;
    std::function<void()> disconnect;
  };

  explicit ListenBar(Actions actions, QWidget* parent = nullptr);

  /// Shows `controls`; nothing changes when they are what the bar shows.
  void setControls(const ListenControls& controls);

  BigButton& listenButton() const { return *buttons_[0]; }
  BigButton& recordButton() const { return *buttons_[1]; }
  BigButton& logsButton() const { return *buttons_[2]; }
  BigButton& disconnectButton() const { return *buttons_[3]; }
  /// The hint at the bar's end; its hover is the whole hint.
  FooterTextArea& hint() const { return *hint_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  /// The buttons shown, each with its own width, left to right.
  std::vector<std::pair<BigButton*, double>> shownButtons() const;
  /// Places the buttons and the hint in the bar's width as it is now.
  void layOut();

  Actions actions_;
  std::array<BigButton*, 4> buttons_{};
  FooterTextArea* hint_ = nullptr;
  std::optional<ListenControls> shown_;  // what the bar showed at its last change
};

}  // namespace vantrel
