/*
 * Paints the logo straight from fixed coordinates in a frame 60 high: a gradient disc, bands cut
 * across it and, unless only the disc is wanted, two lines of text.
 */
#include "views/header/Logo.h"

#include <QLinearGradient>
#include <QPainter>

#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"
#include "views/widgets/TextPainting.h"

namespace vantrel {

namespace {

constexpr QRectF disc{18, 9, 42, 42};
constexpr QColor discTop{0xFF, 0xBF, 0x7D};
// Six apart and three thick, so the cuts and the strips of disc between them are equally high.
constexpr double cutLines[] = {31, 37, 43, 49};
constexpr double cutWidth = 3;
constexpr double wordPixels = 92.0 / 3;
constexpr QPointF wordAt{70, -2};
constexpr double taglinePixels = 32.0 / 3;
constexpr QPointF taglineAt{74, 39};

}  // namespace

Logo::Logo(QWidget* parent) : QWidget(parent) { setFixedSize(frame); }

void Logo::setDiscOnly(bool discOnly) {
  // `Masthead::layOut` calls this on each layout and reads the logo's width right after, so the
  // size must change here at once.
  if (discOnly == discOnly_) return;
  discOnly_ = discOnly;
  setFixedSize(discOnly ? discFrame : frame.width(), frame.height());
  update();
}

void Logo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient glow(disc.topLeft(), disc.bottomLeft());
  glow.setColorAt(0, discTop);
  glow.setColorAt(1, toQColor(Theme::pink));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(disc);
  // The cuts are painted in the background colour, not left transparent, so they match only a
  // `Theme::bg` backdrop.
  painter.setPen(QPen(toQColor(Theme::bg), cutWidth, Qt::SolidLine, Qt::FlatCap));
  for (const double y : cutLines) painter.drawLine(QPointF(disc.left(), y), QPointF(disc.right(), y));

  if (discOnly_) return;
  QFont word = systemFont(wordPixels, true);
  word.setItalic(true);
  drawTextAt(painter, wordAt, QStringLiteral("VANTREL"), word, Theme::text);
  drawTextAt(painter, taglineAt, QStringLiteral("V A N T R E L   /   L O G"), systemFont(taglinePixels, true),
           Theme::cyan);
}

}  // namespace vantrel
