#pragma once

#include <QWidget>

namespace vantrel {

/// The program's mark at the masthead's left, 280 × 60: a disc glowing from peach at its top to
/// pink at its foot, cut into bands across its lower part, beside "VANTREL" in large bold italic
/// capitals over "V A N T R E L   /   L O G" in small cyan letters. Where the masthead is too
/// narrow for its page tabs, the logo is the disc alone, in a frame `discFrame` wide.
class Logo final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize frame{280, 60};
  static constexpr int discFrame = 72;

  explicit Logo(QWidget* parent = nullptr);

  /// Shows the disc alone, or the whole logo again.
  void setDiscOnly(bool discOnly);
  bool discOnly() const { return discOnly_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool discOnly_ = false;
};

}  // namespace vantrel
