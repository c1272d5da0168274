#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "link/DTC.h"

class QPainter;

namespace vantrel {

class CheckEngineLight;
class OilPressureLight;

/// The engine-speed band under the masthead: a shallow arc of 64 segments across its width, lit
/// from the left as the engine speed climbs to 8,000, scale labels every 1,000, the title and the
/// engine speed in large digits; at its sides the gear and SI-DRIVE read-outs and the check-engine
/// and oil-pressure lamps. It only draws its fields.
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

  /// Shows new fields; repaints only when they differ from the shown ones.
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

  Fields fields_;
  CheckEngineLight* cel_;
  OilPressureLight* oil_;
};

}  // namespace vantrel
