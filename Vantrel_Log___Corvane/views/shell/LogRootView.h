#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QWidget>

class QVBoxLayout;

namespace vantrel {

class AppModel;
class ArcTach;
class Footer;
class MainBoard;
class Masthead;
class ReplaySource;
class StatusStrip;

/// The Log section: the datalogger's whole screen. Top to bottom it stacks the masthead, the
/// tachometer band, the status strip, the panel the model asks for (the MAIN board, the PERF page,
/// a user page, or a panel over them), the replay bar while a replay is open, and the footer; while
/// the shift light is on, the screen blinks red.
/// It keeps no state: a panel's view is made afresh each time the model shows another panel, so
/// what it loaded or chose does not outlive it, and each replay gets a fresh replay bar.
class LogRootView final : public QWidget {
  Q_OBJECT

 public:
  /// The views the panel area can show: the cases of the panel switch.
  enum class Content { mainBoard, perfPage, pageBoard, logs, diag, codes, logColumns, logView };

  /// One view of the panel switch: its case with the page index or pull it shows. A view is
  /// replaced when this changes.
  struct Shown {
    Content content = Content::mainBoard;
    std::optional<std::size_t> pageIndex;  ///< for `pageBoard`
    std::filesystem::path pull;            ///< for `logView`

    bool operator==(const Shown&) const = default;
  };

  /// The opacity of the shift-light flash over the screen.
  static constexpr double flashOpacity = 0.6;

  explicit LogRootView(AppModel& model, QWidget* parent = nullptr);

  /// What the model asks the panel area to show. With no panel open, page 1 is always the PERF
  /// page; a page number naming a user page shows it, any other the MAIN board.
  static Shown contentFor(const AppModel& model);

  Masthead& masthead() const { return *masthead_; }
  ArcTach& tach() const { return *tach_; }
  StatusStrip& statusStrip() const { return *strip_; }
  /// The view in the panel area, and which it is.
  QWidget& content() const { return *content_; }
  const Shown& shown() const { return shown_; }
  /// Whether the panel area shows the MAIN board; that board, only while it does.
  bool showsBoard() const { return shown_.content == Content::mainBoard; }
  MainBoard& board() const;
  /// The replay bar; none while no replay is open.
  QWidget* replayBar() const { return replayBar_; }
  Footer& footer() const { return *footer_; }
  /// The shift-light flash laid over the whole screen; visible only while it flashes.
  QWidget& flash() const;

  /// Opens the trouble-code page, whatever panel is open: the check-engine lamp's click.
  void openCodes();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Flash;

  void refresh();
  void refreshTach();
  /// Each makes its view anew when the model asks for another; whether it did.
  bool showContent();
  bool showReplayBar();
  QWidget* makeContent(const Shown& shown);
  QWidget* makeReplayBar();

  AppModel& model_;
  QVBoxLayout* stack_;
  Masthead* masthead_;
  ArcTach* tach_;
  StatusStrip* strip_;
  Shown shown_;
  QWidget* content_ = nullptr;
  QWidget* replayBar_ = nullptr;
  std::weak_ptr<ReplaySource> barReplay_;  // the replay the bar was made for
  Footer* footer_;
  Flash* flash_;
};

}  // namespace vantrel
