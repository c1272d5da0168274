#pragma once

#include <cstddef>
#include <vector>

#include <QWidget>

namespace vantrel {

class BigButton;

/// A row of command buttons `gap` apart, some at its left end and, after a flexible space, the
/// rest at its right end. Each button has its own width where the row has the room; in a narrower
/// row the buttons narrow together, alike, down to the width at which the longest caption still
/// shows whole at its smallest, and the gaps between them stay as they are.
class ButtonBar final : public QWidget {
  Q_OBJECT

 public:
  ButtonBar(int gap, int height, QWidget* parent = nullptr);

  /// Adds `button`, which must not fix its own width: `own` wide where there is room, and no
  /// narrower than `least` (the frame of its caption at its smallest) while the row can help it.
  void add(QWidget* button, int own, int least);
  /// Adds `button`, made without a width of its own, `own` wide where there is room.
  void add(BigButton* button, int own);
  /// The buttons added after this stand at the row's right end.
  void addFlexibleSpace();
  /// Puts `now` in the place of `old`, which is hidden and deleted later.
  void replace(QWidget* old, QWidget* now);

  /// Every button at its own width; the least, every button at the row's least.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QWidget* button;
    int own;
    int least;
  };

  int gaps() const;
  /// The least width every button of the row keeps while the row can help it.
  int rowLeast() const;
  void layOut();

  int gap_;
  std::vector<Item> items_;
  std::size_t leading_ = 0;  ///< how many buttons stand at the left end
  bool flexible_ = false;
};

}  // namespace vantrel
