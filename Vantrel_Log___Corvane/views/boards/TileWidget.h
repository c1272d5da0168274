#pragma once

#include <utility>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QWidget>

#include "model/TileLook.h"
#include "views/boards/TileParts.h"
#include "views/widgets/PictureCache.h"

namespace vantrel {

/// What the number tile and the round gauge share as widgets: each shows one value of `Fields`,
/// repaints only when it changes, paints through the tile's own static `paint` (which the drag
/// preview uses too) and shows a tooltip over its note tag only. `Tile` gives `paint`, `lookOf`
/// and `noteTagRect`. The picture is kept until the fields draw differently, so a board repainted
/// whole paints only the tiles whose reading changed.
template <class Tile, class Fields>
class TileWidget : public QWidget {
 public:
  /// Shows new fields; repaints only when they draw differently from the shown ones. The flash
  /// phase flips every other tick and shows only on a tile that flashes, so a tile that cannot
  /// flash is not repainted for it.
  void setFields(Fields fields) {
    if (fields == fields_) return;
    const bool redraw = !drawAlike(fields, fields_);
    fields_ = std::move(fields);
    if (!redraw) return;
    picture_.invalidate();
    update();
  }
  const Fields& fields() const { return fields_; }

  TileLook look() const { return Tile::lookOf(fields_); }

 protected:
  TileWidget(Fields fields, QWidget* parent) : QWidget(parent), fields_(std::move(fields)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    TileParts::answerTooltip(*this, static_cast<QHelpEvent&>(*event), static_cast<const Tile&>(*this).noteTagRect());
    return true;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    picture_.draw(painter, *this, [this](QPainter& on) { Tile::paint(on, rect(), fields_); });
  }

 private:
  // The tile paints from its look, which takes the flash phase in only through `flash`.
  static bool drawAlike(const Fields& a, const Fields& b) {
    if (a.flashOn == b.flashOn || Tile::lookOf(a).flash || Tile::lookOf(b).flash) return a == b;
    Fields inPhase = a;
    inPhase.flashOn = b.flashOn;
    return inPhase == b;
  }

  Fields fields_;
  PictureCache picture_;
};

}  // namespace vantrel
