/*
 * Turns theme colours into Qt colours and palettes, with toQColor as the conversion the rest goes
 * through. themePalette builds the palette that useThemeStyle installs for the whole application,
 * while fillBackground and setTextColor each change one role on a single widget.
 */
#include "views/widgets/QtTheme.h"

#include <algorithm>

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace vantrel {

QColor toQColor(Color color) {
  // A component of 1.2 becomes 1 and one of -0.1 becomes 0.
  const auto unit = [](double component) { return static_cast<float>(std::clamp(component, 0.0, 1.0)); };
  return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue));
}

QPalette themePalette() {
  QPalette palette;
  const auto set = [&palette](QPalette::ColorRole role, Color color) { palette.setColor(role, toQColor(color)); };
  set(QPalette::Window, Theme::bg);
  set(QPalette::WindowText, Theme::text);
  set(QPalette::Base, Theme::panel);
  set(QPalette::AlternateBase, Theme::line);
  set(QPalette::Text, Theme::text);
  set(QPalette::PlaceholderText, Theme::dim);
  set(QPalette::Button, Theme::panel);
  set(QPalette::ButtonText, Theme::text);
  set(QPalette::BrightText, Theme::bad);
  set(QPalette::Highlight, Theme::cyan);
  set(QPalette::HighlightedText, Theme::bg);
  set(QPalette::Link, Theme::cyan);
  set(QPalette::ToolTipBase, Theme::panel);
  set(QPalette::ToolTipText, Theme::text);
  set(QPalette::Light, Theme::line);
  set(QPalette::Midlight, Theme::line);
  set(QPalette::Mid, Theme::panel);
  set(QPalette::Dark, Theme::bg);
  set(QPalette::Shadow, Theme::bg);
  // This has to follow the calls above, because setting a role without a group sets it for the
  // disabled group as well.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, toQColor(Theme::dim));
  }
  return palette;
}

void useThemeStyle(QApplication& application) {
  application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  application.setPalette(themePalette());
}

void fillBackground(QWidget& widget, Color color) {
  // Starting from the widget's current palette keeps its other roles, so this and setTextColor can
  // be combined in either order.
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, toQColor(color));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void setTextColor(QWidget& widget, Color color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, toQColor(color));
  widget.setPalette(palette);
}

}  // namespace vantrel
