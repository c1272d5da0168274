#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QWidget>

#include "link/DTC.h"
#include "model/LampLook.h"

namespace vantrel {

/// A warning lamp of the tachometer: a symbol 26 across in the middle of a 56 × 48 frame, drawn as
/// its `LampLook` says, with a soft halo of radius 6 while the lamp is on.
class Lamp : public QWidget {
  Q_OBJECT

 public:
  enum class Symbol { engine, oilCan };

  static constexpr QSize frame{56, 48};
  static constexpr double symbolSize = 26;
  static constexpr double glowRadius = 6;

  const LampLook& look() const { return look_; }

  /// The symbol's outline, or its filled shape, in a square of `symbolSize` at the origin.
  static QPainterPath symbol(Symbol symbol, bool filled);

 protected:
  Lamp(Symbol symbol, const QString& label, QWidget* parent);

  void setLook(const LampLook& look);
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage glowImage() const;

  Symbol symbol_;
  LampLook look_;
  mutable QImage glow_;  ///< the halo of the look shown, made when first drawn
};

/// The check-engine lamp: outlined while the model holds no check-engine state, filled and dim
/// while the light is off, amber while it is on. The whole frame takes a click.
class CheckEngineLight final : public Lamp {
  Q_OBJECT

 public:
  explicit CheckEngineLight(QWidget* parent = nullptr);

  void setStatus(const std::optional<DTC::Status>& status);
  /// Run on a click anywhere in the frame.
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

/// The oil-pressure lamp: outlined without an oil pressure, filled and dim while the pressure is
/// good, red while it is low. It takes no click.
class OilPressureLight final : public Lamp {
  Q_OBJECT

 public:
  explicit OilPressureLight(QWidget* parent = nullptr);

  void setLit(std::optional<bool> lit);
};

}  // namespace vantrel
