#pragma once

#include <QWidget>

namespace vantrel {

/// The program's mark at the masthead's left, 280 × 60: a disc glowing from peach at its top to
/// pink at its foot, cut into bands across its lower part, beside "VANTREL" in large bold italic
/// capitals over "V A N T R E L   /   L O G" in small cyan letters.
class Logo final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize frame{280, 60};

  explicit Logo(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantrel
