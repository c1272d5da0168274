#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QListView>
#include <QPixmap>

class QPainter;

namespace vantrel {

/// The DIAG panel's wire-trace box: one row per line of the model's trace list, oldest at the top,
/// in the monospaced font; a command the cable sent (a line beginning with ">") in cyan, every
/// other line in the text colour. Rows can be selected. The box opens at its newest line and
/// scrolls to each new line while the list grows; once the list is full, a new line moves every
/// row up one place and the view stays where it is. While the box shows its newest line it keeps
/// it whole in view when its room changes, as when a long line brings the sideways scroll bar,
/// also while the box is being shown.
/// The rows scroll sideways as far as the widest line the list holds needs.
///
/// A new line costs the same however many rows the box shows. The rows are painted into a layer
/// that remembers which line it drew in each place. The layer is a ring of rows: moving the rows
/// moves only where the ring starts, a repaint paints only the places whose line or selection
/// changed, and the ring is laid down in two copies, from its start to its end and from its top
/// to its start.
class TraceBox final : public QListView {
  Q_OBJECT

 public:
  /// How far the rows may move between two repaints and still be moved rather than painted again.
  static constexpr int longestMove = 8;

  /// A box over `lines`, the model's own list, which must outlive it.
  explicit TraceBox(const std::vector<std::string>& lines, QWidget* parent = nullptr);
  ~TraceBox() override;

  /// Takes in the list's change: the new rows while it grows, scrolled to the newest, or the same
  /// rows showing the next lines once it is full (also when the new line reads as the last did).
  void follow();

  /// How many places the last repaint painted afresh (the rest it moved or kept).
  int placesPainted() const { return placesPainted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void updateGeometries() override;

 private:
  class Lines;
  class LinePainter;

  /// What one place of the layer shows: a line, maybe selected, or nothing.
  struct Place {
    bool known = false;  ///< false: the layer's pixels there are stale
    bool filled = false;
    bool selected = false;
    std::string line;

    bool operator==(const Place&) const = default;
  };
  /// What the whole layer's drawing depends on besides its places.
  struct Frame {
    QSize size;
    qreal ratio = 0;
    int top = 0;         ///< the first place's top edge
    int rowHeight = 0;
    int left = 0;        ///< where each line starts
    QColor highlight;

    bool operator==(const Frame&) const = default;
  };

  /// The width of the widest line of the list.
  int widestLine() const;
  Frame frameNow() const;
  std::vector<Place> placesNow(const Frame& frame) const;
  /// How many rows the lines moved up (down when negative) since the layer was painted: the move
  /// of at most `longestMove` rows that leaves the fewest places to paint afresh.
  int rowsMoved(const std::vector<Place>& wanted) const;
  void moveLayer(int rows);
  /// Brings the layer up to what the box shows now.
  void refreshLayer();
  /// Where place `index` lies in the layer: its slot's top edge.
  int slotTop(std::size_t index) const;
  /// Lays the layer down with its places where the box shows them.
  void drawLayer(QPainter& painter) const;

  const std::vector<std::string>& lines_;
  Lines* model_;
  LinePainter* painter_;
  QPixmap layer_;  ///< one row-high slot per place, the first place in slot `start_`
  Frame frame_;
  std::vector<Place> places_;
  std::size_t start_ = 0;
  int placesPainted_ = 0;
  /// Whether the box is scrolled to its end, so a change of its scroll range keeps it there.
  bool following_ = true;
  int widest_ = 0;  ///< the widest line's width when the list last changed
};

}  // namespace vantrel
