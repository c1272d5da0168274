#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QRegion>
#include <QWidget>

#include "link/DTC.h"
#include "views/widgets/PictureCache.h"

class QPainter;

namespace vantrel {

struct ArcGeometry;
class CheckEngineLight;
class OilPressureLight;

/// The engine-speed band under the masthead: a shallow arc of 64 segments across its width, lit
/// from the left as the engine speed climbs to 8,000, scale labels every 1,000, the title and the
/// engine speed in large digits; at its sides the gear and SI-DRIVE read-outs and the check-engine
/// and oil-pressure lamps. It only draws its fields.
/// What never moves (the background, the scale labels, the captions and the arc itself, once unlit
/// and once lit) is drawn once into two layers; a repaint lays down the unlit arc, the lit one as
/// far as the engine speed reaches, and the read-outs. A new engine speed repaints only the
/// read-out and the segments that changed.
class ArcTach final : public QWidget {
  Q_OBJECT

 public:
  struct Fields {
    std::optional<double> rpm;  ///< none: no engine speed
    std::string gear;
    std::string mode;  ///< the SI-DRIVE read-out
    std::optional<DTC::Status> cel;
    std::string celHelp;  ///< the check-engine lamp's tooltip
    std::optional<bool> oil;
    std::string oilHelp;  ///< the oil-pressure lamp's tooltip
    bool showSides = true;  ///< the read-outs and lamps at the sides

    bool operator==(const Fields&) const = default;
  };

  static constexpr int bandHeight = 156;
  static constexpr double sideReadout = 150;  ///< the read-outs' centres from the middle
  static constexpr double sideLamp = 215;     ///< the lamps' centres from the middle
  static constexpr double readoutLine = 94;   ///< the engine speed's and the lamps' centre line

  explicit ArcTach(QWidget* parent = nullptr);

  /// Draws the band of `fields` across `width`, from the painter's origin down `bandHeight`: the
  /// widget's own picture, also for screens that draw the band among their own contents. The lamps
  /// are widgets of their own and are not drawn.
  static void paint(QPainter& painter, double width, const Fields& fields);

  /// Shows new fields; repaints only when they differ from the shown ones, and only what a new
  /// engine speed changed when nothing else did.
  void setFields(Fields fields);
  const Fields& fields() const { return fields_; }

  /// Run when the check-engine lamp is clicked.
  std::function<void()> onCel;

  CheckEngineLight& checkEngineLight() const { return *cel_; }
  OilPressureLight& oilPressureLight() const { return *oil_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeLamps();
  /// The background, arc, labels and captions: everything but the read-outs.
  static void paintScale(QPainter& painter, const ArcGeometry& g, bool showSides);
  /// The subtitle, the engine speed and the side values.
  static void paintReadouts(QPainter& painter, const ArcGeometry& g, const Fields& fields);
  /// The scale at the widget's size with the arc lit up to `rpm`.
  void paintLayer(QPainter& painter, std::optional<double> rpm) const;
  /// Where the lit layer shows: the wedge of the lit segments, cut in the gap after the last.
  static QRegion litWedge(const ArcGeometry& g);
  /// What a change of engine speed alone repaints.
  QRegion changedBySpeed(std::optional<double> before, std::optional<double> now) const;

  Fields fields_;
  PictureCache unlit_;
  PictureCache lit_;
  bool layersShowSides_ = false;
  QRegion wedge_;  ///< the lit wedge of `wedgeLit_` segments across `wedgeWidth_`
  int wedgeLit_ = -1;
  int wedgeWidth_ = -1;
  CheckEngineLight* cel_;
  OilPressureLight* oil_;
};

}  // namespace vantrel
