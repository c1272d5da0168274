/*
 * Makes a three-way switch from self-painted buttons and turns a click into `chosen` with the
 * section it stands for. A click settles nothing here: Qt toggles the clicked segment, and the
 * listener is expected to answer with `showSection`, which sets the checks again. Segments are
 * made in the order of `SuiteState::sections`.
 */
#include "views/shell/SectionPicker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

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

// One segment: the chosen one is lit, the others sit on the bar.
class Segment final : public QAbstractButton {
 public:
  Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(systemFont(TextStyle::callout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // A disabled picker sinks halfway into the bar.
    const auto shown = [this](Color color) {
      return toQColor(isEnabled() ? color : blendColor(Theme::panel, color, 0.5));
    };
    QPainter painter(this);
    // Half a pixel in, the one-pixel outline falls on whole pixels: a segment 100 wide gets its
    // sides at 0.5 and 99.5, not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(box, shown(isChecked() ? Theme::line : Theme::bg));
    painter.setPen(shown(Theme::line));
    painter.drawRect(box);
    painter.setPen(shown(isChecked() ? Theme::text : Theme::dim));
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
    // `section` is captured by value, since the loop's variable is gone when the click comes.
    connect(segments_[i], &QAbstractButton::clicked, this, [this, section] { emit chosen(section); });
  }
}

void SectionPicker::showSection(SuiteSection shown) {
  // The segments are in no exclusive group, so each check is set here. `setChecked` does not emit
  // `clicked`, so `chosen` is not sent again.
  for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setChecked(SuiteState::sections[i] == shown);
}

// The enumerator's value is the index, unchecked: it must match the section's place in
// `SuiteState::sections`.
QAbstractButton& SectionPicker::segment(SuiteSection section) const {
  return *segments_[static_cast<std::size_t>(section)];
}

}  // namespace vantrel
