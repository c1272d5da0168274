#pragma once

#include <optional>
#include <vector>

#include <QLayout>

namespace vantrel {

/// A row of items at their natural sizes that wraps onto further rows when the width runs out, like
/// words on a line. The first item of a row never moves down, so an item wider than the line gets a
/// row of its own and overflows it; no row begins with a gap. Its height follows its width.
class FlowLayout final : public QLayout {
 public:
  /// `spacing` lies between neighbours in a row, `lineSpacing` between rows.
  FlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  /// The gap between neighbours in a row.
  int spacing() const override { return static_cast<int>(spacing_); }
  void setSpacing(int spacing) override;
  double lineSpacing() const { return lineSpacing_; }

  /// The room the items need in a line `width` wide (none: unbounded): that width when given, else
  /// the widest row; the height of all rows. Margins are not counted.
  QSizeF sizeThatFits(std::optional<double> width) const;

  // QLayout
  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  /// Lays the visible items out in `line` from its top-left corner, placing them when `place` is
  /// set; gives the bottom-right corner the rows reach (the widest row, the last row's bottom).
  QSizeF flow(const QRectF& line, bool place) const;

  double spacing_;
  double lineSpacing_;
  std::vector<QLayoutItem*> items_;
};

}  // namespace vantrel
