/*
 * Draws a fixed-size bar of checkable buttons, one for each section, side by side. A click goes
 * out as the chosen signal with the button's section; showSection works the other way and sets
 * which button is lit. Both rely on the buttons standing in the order of SuiteState::sections.
 */
#include "views/SectionPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include "views/QtTheme.h"
#include "views/SystemFont.h"

namespace vantrel {

namespace {

QString titleOf(SuiteSection section) {
  switch (section) {
    case SuiteSection::log: return QStringLiteral("Log");
    case SuiteSection::tune: return QStringLiteral("Tune (Locked)");
    case SuiteSection::listen: return QStringLiteral("Listen");
  }
  return {};
}

// One segment: the chosen one is lit, the others sit on the bar; a disabled picker fades.
class Segment final : public QAbstractButton {
 public:
  Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    // Clicking a segment leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(TextStyle::callout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.5);
    // Half a pixel in on each side puts the one-pixel border on pixel centres: in a segment 100
    // wide it runs from 0.5 to 99.5, where an edge at 100 would fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(box, toQColor(isChecked() ? Theme::line : Theme::bg));
    painter.setPen(toQColor(Theme::line));
    painter.drawRect(box);
    painter.setPen(toQColor(isChecked() ? Theme::text : Theme::dim));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }
};

}  // namespace

SectionPicker::SectionPicker(QWidget* parent) : QWidget(parent) {
  setFixedSize(pickerWidth, pickerHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const SuiteSection section = SuiteState::sections[i];
    segments_[i] = new Segment(titleOf(section), this);
    layout->addWidget(segments_[i]);
    // The clicked signal comes from a click and not from setChecked, so showSection does not emit
    // chosen. The section is captured by value because the variable ends with the loop pass.
    connect(segments_[i], &QAbstractButton::clicked, this, [this, section] { emit chosen(section); });
  }
}

void SectionPicker::showSection(SuiteSection shown) {
  for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setChecked(SuiteState::sections[i] == shown);
}

// Uses the enum's value as the index, so the values must run from 0 in the order of
// SuiteState::sections.
QAbstractButton& SectionPicker::segment(SuiteSection section) const {
  return *segments_[static_cast<std::size_t>(section)];
}

}  // namespace vantrel
