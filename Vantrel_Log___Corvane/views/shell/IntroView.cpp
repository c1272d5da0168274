/*
 * Paints an animated title card as a function of elapsed seconds and runs it as a widget that
 * holds the keyboard. The first show stamps `start_`, installs an application-wide event filter
 * and starts the frame timer; each tick asks for a repaint, and `paintEvent` hands the elapsed
 * time to `paintAt`. Drawing goes back to front in a 1280 by 800 space: a backdrop that ignores
 * time, then an overlay driven by `IntroTimeline`. The card ends by time-out or by `dismiss`,
 * which take the filter off before clearing the suite's flag; with `cancelQuits_`, `dismiss` emits
 * `quitRequested` and leaves the card running.
 */
#include "views/shell/IntroView.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "model/Clock.h"
#include "model/IntroTimeline.h"
#include "model/SuiteState.h"
#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

// The towers' tops and heights add up to this y, for example 437 + 52 = 489, so a change here
// means changing the `skyline` table too.
constexpr double horizon = 489;
constexpr int frameMilliseconds = 16;

struct Star {
  int x, y, alpha;
};

// Every seventh star, counting from the first, is the larger dot.
constexpr Star stars[] = {
    {1189, 170, 87}, {153, 106, 44},  {400, 326, 66},  {341, 335, 77},  {458, 126, 82},  {263, 151, 90},
    {373, 322, 26},  {606, 208, 96},  {224, 390, 78},  {363, 435, 33},  {136, 165, 67},  {586, 259, 66},
    {263, 287, 37},  {114, 245, 66},  {465, 152, 71},  {1170, 400, 58}, {193, 329, 73},  {500, 256, 45},
    {105, 204, 89},  {939, 227, 52},  {919, 274, 74},  {364, 376, 84},  {1206, 121, 97}, {858, 108, 91},
    {130, 396, 95},  {1137, 224, 66}, {687, 163, 49},  {91, 395, 61},   {172, 282, 39},  {77, 396, 72},
    {641, 309, 82},  {481, 245, 60},  {567, 407, 92},  {531, 329, 29},  {375, 88, 59},   {1053, 125, 48},
    {510, 109, 37},  {203, 431, 42},  {874, 385, 46},  {240, 417, 83},  {867, 409, 61},  {853, 282, 74},
    {404, 440, 93},  {132, 113, 67},  {920, 196, 67},  {817, 301, 53},  {873, 343, 94},  {73, 425, 78},
    {139, 404, 85},  {187, 196, 55},  {532, 108, 32},  {245, 395, 73},  {648, 238, 83},  {1148, 431, 74},
    {179, 444, 77},  {1019, 270, 98}, {160, 274, 57},  {852, 108, 36},  {813, 433, 60},  {238, 360, 44},
    {867, 244, 54},  {88, 285, 67},   {344, 420, 34},  {909, 388, 38},  {1170, 418, 43}, {568, 119, 27},
    {340, 412, 65},  {639, 406, 96},  {369, 396, 98},  {767, 281, 59},  {852, 192, 28},  {498, 139, 38},
    {1173, 100, 88}, {170, 391, 78},  {1203, 250, 68}, {974, 398, 90},  {613, 216, 60},  {95, 289, 72},
    {328, 324, 94},  {650, 197, 38},  {415, 414, 84},  {1156, 315, 39}, {236, 372, 90},  {927, 255, 50},
    {1110, 94, 31},
};

struct Building {
  int x, top, height;
};

// Two groups of towers on the horizon, 27 wide, a step of 34 apart.
constexpr Building skyline[] = {
    {40, 437, 52},   {74, 411, 78},   {108, 420, 69},  {142, 419, 70},  {176, 440, 49},
    {210, 445, 44},  {244, 446, 43},  {278, 444, 45},  {312, 444, 45},  {346, 442, 47},
    {380, 411, 78},  {414, 422, 67},  {822, 455, 34},  {856, 438, 51},  {890, 419, 70},
    {924, 429, 60},  {958, 411, 78},  {992, 408, 81},  {1026, 421, 68}, {1060, 442, 47},
    {1094, 425, 64}, {1128, 408, 81}, {1162, 462, 27}, {1196, 441, 48}, {1230, 453, 36},
};
constexpr double buildingWidth = 27;

// The frond tips of a palm, in palm units (its foot at the origin, up is negative).
constexpr QPointF palmTips[] = {{-113, -239}, {-89, -287}, {-15, -305}, {80, -299},
                                {133, -258},  {117, -195}, {-81, -184}};
constexpr QPointF palmCrown{29, -225};

// Takes 0xRRGGBB: `night`, 0x060C19, is red 6, green 12, blue 25.
QColor opaque(int rgb) { return QColor(QRgb(0xFF000000u | static_cast<unsigned>(rgb))); }
QColor withAlpha(Color color, int alpha) {
  QColor qt = toQColor(color);
  qt.setAlpha(alpha);
  return qt;
}

const QColor night = opaque(0x060C19);
const QColor skyBottom = opaque(0x120F27);
const QColor sunTop = opaque(0xFFBB77);
const QColor sunStripes = opaque(0x0E1022);
const QColor groundTop = opaque(0x120B23);
const QColor taglineColor = opaque(0xE4E1EF);
const QColor bottomLineColor = opaque(0x7283A0);

// The card's own fonts, sized in design units whatever the device's resolution.
QFont cardFont(int pixels, bool bold = false, bool italic = false) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont monospaced(int pixels) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixels);
  return font;
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QRectF box,
              Qt::Alignment alignment) {
  // The font and pen stay changed afterwards, so code that draws outlines after lettering sets its
  // own pen first.
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, static_cast<int>(alignment), text);
}

// Text centred on a point, as wide as it likes.
void drawCentred(QPainter& painter, const QString& text, const QFont& font, const QColor& color, QPointF centre) {
  // The box merely gives the alignment something to centre in: for (640, 54) it spans x from 0 to
  // 1280 and y from -46 to 154.
  const QRectF box(centre.x() - 640, centre.y() - 100, 1280, 200);
  drawText(painter, text, font, color, box, Qt::AlignCenter);
}

// A palm's eight closed shapes (trunk, then seven fronds), placed with its foot at `foot`.
std::vector<QPainterPath> palmPaths(bool mirrored, QPointF foot, double scale) {
  const double sx = mirrored ? -scale : scale;
  // Maps palm units to the card; mirroring flips x alone. With foot (1092, 486), scale 1.12 and
  // mirroring, the crown (29, -225) lands at (1059.52, 234).
  const auto at = [&](double px, double py) { return QPointF(foot.x() + px * sx, foot.y() + py * scale); };
  // The shapes stay separate because they overlap at the crown: joined in one path, the default
  // odd-even fill would leave holes there.
  std::vector<QPainterPath> shapes;
  QPainterPath trunk(at(-12, 0));
  trunk.cubicTo(at(1, -75), at(0, -158), at(palmCrown.x(), palmCrown.y()));
  trunk.cubicTo(at(13, -135), at(21, -66), at(12, 0));
  trunk.closeSubpath();
  shapes.push_back(trunk);
  for (const QPointF tip : palmTips) {
    const double a = tip.x();
    const double b = tip.y();
    QPainterPath frond(at(palmCrown.x(), palmCrown.y()));
    // The upper edge leaves the crown towards a point at least as high as -250, so low fronds arch
    // up before they droop. The tip at -195 would give -220 and gets -250; the tip at -239 keeps
    // its own -264.
    frond.cubicTo(at((a + 29) / 2, std::min(b - 25, -250.0)), at(a, b - 25), at(a, b));
    frond.cubicTo(at(0.7 * a + 9, b - 1), at(45, -213), at(palmCrown.x(), palmCrown.y()));
    frond.closeSubpath();
    shapes.push_back(frond);
  }
  return shapes;
}

// The logo word's outline, centred on x = 640 with its top edge at y = 257; made once.
const QPainterPath& logoPath() {
  // Built on the first call, since the font comes from the running QApplication, and reused on
  // every frame. A later change of the application font does not reach it.
  static const QPainterPath path = [] {
    QPainterPath word;
    word.addText(0, 0, cardFont(180, true, true), QStringLiteral("VANTREL"));
    const QRectF bounds = word.boundingRect();
    // Subtracting the bounds' own left and top removes the offset of text laid out from its
    // baseline. With left 10, top -130 and width 800 the shift is (230, 387), so the word runs
    // from 240 to 1040.
    word.translate(640 - bounds.width() / 2 - bounds.left(), 257 - bounds.top());
    return word;
  }();
  return path;
}

void drawSky(QPainter& painter) {
  QLinearGradient sky(0, 0, 0, 800);
  sky.setColorAt(0, toQColor(Theme::bg));
  sky.setColorAt(1, skyBottom);
  painter.fillRect(QRectF(0, 0, 1280, 800), sky);

  painter.setPen(Qt::NoPen);
  for (std::size_t i = 0; i < std::size(stars); ++i) {
    const double side = i % 7 == 0 ? 2 : 1;
    painter.setBrush(withAlpha(Theme::cyan, stars[i].alpha));
    painter.drawEllipse(QRectF(stars[i].x, stars[i].y, side, side));
  }
}

void drawSun(QPainter& painter) {
  // The gradient's radius equals that of the ellipse below, and its alpha reaches 0 there, so the
  // glow has no visible rim.
  QRadialGradient glow(QPointF(640, 311), 295);
  glow.setColorAt(0, withAlpha(Theme::pink, 80));
  glow.setColorAt(1, withAlpha(Theme::pink, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(QRectF(345, 16, 590, 590));

  const QRectF disc(460, 121, 360, 360);
  QLinearGradient sun(640, 121, 640, 481);
  sun.setColorAt(0, sunTop);
  sun.setColorAt(1, toQColor(Theme::pink));
  painter.setBrush(sun);
  painter.drawEllipse(disc);

  painter.save();
  QPainterPath clip;
  clip.addEllipse(disc);
  // Intersecting keeps the clip to the card already set by `drawContent`; the restore below then
  // drops the disc's clip again.
  painter.setClipPath(clip, Qt::IntersectClip);
  // The stripes grow downwards while their step stays 23: the first is 5 high at y = 321, the
  // fifth 11 high at y = 413.
  for (int k = 0; k < 8; ++k) painter.fillRect(QRectF(455, 321 + 23 * k, 370, 5 + 1.5 * k), sunStripes);
  painter.restore();
}

void drawCity(QPainter& painter) {
  painter.setBrush(night);
  painter.setPen(QPen(withAlpha(Theme::cyan, 35), 1));
  for (const Building& building : skyline) {
    painter.drawRect(QRectF(building.x, building.top, buildingWidth, building.height));
  }
  painter.setPen(Qt::NoPen);
  for (const auto& [mirrored, foot, scale] :
       {std::tuple{false, QPointF(175, 486), 0.94}, std::tuple{true, QPointF(1092, 486), 1.12}}) {
    for (const QPainterPath& shape : palmPaths(mirrored, foot, scale)) painter.fillPath(shape, night);
  }
}

void drawGround(QPainter& painter) {
  QLinearGradient ground(0, horizon, 0, 800);
  ground.setColorAt(0, groundTop);
  ground.setColorAt(1, toQColor(Theme::bg));
  painter.fillRect(QRectF(0, horizon, 1280, 311), ground);

  QPainterPath rays;
  // The rays fan out from the horizon: ray 0 runs from x = 410 to -910, ray 10 stays upright at
  // 640 and ray 20 runs from 870 to 2190.
  for (int k = 0; k <= 20; ++k) {
    rays.moveTo(410 + 23 * k, horizon);
    rays.lineTo(-910 + 155 * k, 820);
  }
  painter.strokePath(rays, QPen(withAlpha(Theme::pink, 43), 1));

  QLinearGradient line(90, horizon, 1190, horizon);
  line.setColorAt(0, toQColor(Theme::cyan));
  line.setColorAt(1, toQColor(Theme::pink));
  // Two pixels from 488 cover the seam where the city meets the ground.
  painter.fillRect(QRectF(90, 488, 1100, 2), line);
}

void drawLettering(QPainter& painter) {
  drawCentred(painter, QStringLiteral("K E L B R I N   /   P E R F O R M A N C E   S O F T W A R E"), cardFont(12),
              toQColor(Theme::dim), {640, 54});
  drawCentred(painter, QString::fromUtf8(IntroView::tagline), cardFont(13, true), taglineColor, {640, 213});

  const QPainterPath& logo = logoPath();
  // Order matters: the offset shadow comes first, then the wide faint outline, and the solid word
  // covers the inner half of that outline.
  painter.fillPath(logo.translated(5, 5), toQColor(Theme::pink));
  painter.strokePath(logo, QPen(withAlpha(Theme::cyan, 30), 12));
  painter.fillPath(logo, toQColor(Theme::text));

  const QString family = QStringLiteral("V A N T R E L   S U I T E");
  const QFont familyFont = cardFont(28, true);
  // The frame grows with the font in use but has a minimum: a text 300 wide gives 348, one 250
  // wide would give 298 and gets 332.
  const double width =
      std::max(QFontMetricsF(familyFont).boundingRect(QRectF(0, 0, 1000, 100), 0, family).width() + 48, 332.0);
  painter.setBrush(withAlpha(Theme::bg, 245));
  painter.setPen(QPen(withAlpha(Theme::cyan, 80), 1));
  painter.drawRoundedRect(QRectF(640 - width / 2, 404, width, 46), 8, 8);
  drawCentred(painter, family, familyFont, toQColor(Theme::cyan), {640, 427});

  drawCentred(painter, QStringLiteral("K E L B R I N     /     V A N T R E L   S U I T E"), cardFont(10),
              bottomLineColor, {640, 762});
}

void drawBackdrop(QPainter& painter) {
  drawSky(painter);
  drawSun(painter);
  drawCity(painter);
  drawGround(painter);
  drawLettering(painter);
}

// The ground lines pass behind neither the countdown row nor the bottom line.
void drawScanLines(QPainter& painter, double t) {
  QPainterPath area;
  // Under odd-even filling, the two inner boxes count twice and become holes in the ground area.
  // They must stay inside it and apart from each other for that.
  area.setFillRule(Qt::OddEvenFill);
  area.addRect(0, 490, 1280, 310);
  area.addRect(160, 648, 965, 74);
  area.addRect(350, 740, 580, 48);
  QPainterPath lines;
  for (int k = 0; k < IntroTimeline::scanLines; ++k) {
    const double y = IntroTimeline::scanLineY(t, k);
    lines.moveTo(0, y);
    lines.lineTo(1280, y);
  }
  painter.save();
  painter.setClipPath(area, Qt::IntersectClip);
  painter.strokePath(lines, QPen(withAlpha(Theme::pink, 50), 1));
  painter.restore();
}

void drawProgress(QPainter& painter, double t) {
  // In a fixed-pitch font the right-aligned countdown does not shift as its digits change.
  const QFont mono = monospaced(13);
  drawText(painter, QStringLiteral("ENTERING DASHBOARD"), mono, toQColor(Theme::dim), QRectF(170, 655, 600, 40),
           Qt::AlignLeft | Qt::AlignTop);
  drawText(painter, QString::fromStdString(IntroTimeline::countdownText(t)), mono, toQColor(Theme::cyan),
           QRectF(1110 - 600, 655, 600, 40), Qt::AlignRight | Qt::AlignTop);

  const double lit = IntroTimeline::litSegments(t);
  const int last = IntroTimeline::segments - 1;
  for (int i = 0; i <= last; ++i) {
    const double height = 10 + 20.0 * i / last;
    // `lit` may be fractional, and a segment just begun counts as lit: at 2.5, bars 0, 1 and 2 are
    // coloured.
    const Color fill = i < lit ? IntroTimeline::stepBlend(Theme::cyan, Theme::pink, double(i) / last) : Theme::line;
    painter.fillRect(QRectF(170 + 14.75 * i, 714 - height, 10.75, height), toQColor(fill));
  }
}

void drawOverlay(QPainter& painter, double t) {
  drawScanLines(painter, t);
  drawCentred(painter, QStringLiteral("C R E A T E D   B Y"), cardFont(12), toQColor(Theme::dim), {640, 550});
  drawCentred(painter, QStringLiteral("Kelbrin"), cardFont(36, true, true), toQColor(Theme::text), {640, 591});
  painter.setPen(QPen(toQColor(Theme::pink), 2));
  painter.drawLine(QPointF(558, 623), QPointF(722, 623));
  drawProgress(painter, t);
  // The cover is painted last so that it dims everything drawn before it; at 0.5 its alpha is 128.
  const double cover = IntroTimeline::coverOpacity(t);
  if (cover > 0) {
    painter.fillRect(QRectF(QPointF(0, 0), IntroView::designSize), withAlpha(Theme::bg, qRound(255 * cover)));
  }
}

// The design space shown whole and centred in `size`, bars of the background on the long sides.
void drawContent(QPainter& painter, QSizeF size, double t) {
  const QSizeF design = IntroView::designSize;
  // The smaller ratio lets the whole card fit. At 1920 by 1080 the ratios are 1.35 and 1.5; 1.35
  // makes the card 1728 wide, leaving 96 on either side.
  const double scale = std::min(size.height() / design.height(), size.width() / design.width());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.translate((size.width() - design.width() * scale) / 2, (size.height() - design.height() * scale) / 2);
  painter.scale(scale, scale);
  // The rays of the ground run past the design's edges: the bars beside it stay plain.
  painter.setClipRect(QRectF(QPointF(0, 0), design), Qt::IntersectClip);
  drawBackdrop(painter);
  drawOverlay(painter, t);
  painter.restore();
}

/// The card's close button: "×" in a 48-pixel square, lit under the pointer, fading with the card.
class CloseSquare final : public QAbstractButton {
 public:
  explicit CloseSquare(IntroView& card) : QAbstractButton(&card), card_(card) {
    setFixedSize(IntroView::closeSide, IntroView::closeSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Close Vantrel Suite"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The button is a child widget, outside the picture drawn by `paintAt`, so it applies the same
    // opacity itself to fade in step.
    painter.setOpacity(IntroTimeline::contentOpacity(card_.elapsed()));
    painter.fillRect(rect(), toQColor(underMouse() ? Theme::line : Theme::bg));
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawText(painter, QStringLiteral("\u00D7"), cardFont(21), toQColor(Theme::dim), rect(), Qt::AlignCenter);
  }

 private:
  IntroView& card_;
};

}  // namespace

IntroView::IntroView(SuiteState& suite, const Clock& clock, bool cancelQuits, QWidget* parent)
    : QWidget(parent), suite_(suite), clock_(clock), cancelQuits_(cancelQuits) {
  // This promises Qt that each paint covers every pixel, which `paintAt` keeps by filling the
  // whole size first, even when the content is invisible.
  setAttribute(Qt::WA_OpaquePaintEvent);
  close_ = new CloseSquare(*this);
  connect(close_, &QAbstractButton::clicked, this, &IntroView::dismiss);
  frames_.setTimerType(Qt::PreciseTimer);
  frames_.setInterval(frameMilliseconds);
  connect(&frames_, &QTimer::timeout, this, &IntroView::frame);
}

// A card destroyed before it was closed still has its filter installed; after a close this does
// nothing.
IntroView::~IntroView() { stopListening(); }

void IntroView::paintAt(QPainter& painter, QSizeF size, double t) {
  painter.fillRect(QRectF(QPointF(0, 0), size), toQColor(Theme::bg));
  const double opacity = IntroTimeline::contentOpacity(t);
  if (opacity <= 0) return;
  if (opacity >= 1) {
    drawContent(painter, size, t);
    return;
  }
  // The content fades as one picture: overlapping parts must not show through each other.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  // A new QImage holds undefined pixels, which would show wherever the content leaves gaps.
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the layer is used as a source.
    QPainter layerPainter(&layer);
    drawContent(layerPainter, size, t);
  }
  painter.save();
  painter.setOpacity(opacity);
  painter.drawImage(QPointF(0, 0), layer);
  painter.restore();
}

double IntroView::elapsed() const { return start_ ? clock_.steadySeconds() - *start_ : 0; }

void IntroView::dismiss() {
  if (cancelQuits_) {
    emit quitRequested();
    return;
  }
  // The keyboard is released first, so whatever reacts to the model's change already receives keys
  // normally.
  stopListening();
  suite_.setShowIntro(false);
}

void IntroView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // `start_` is never cleared, so hiding and showing the same card again neither restarts its time
  // nor installs the filter twice.
  if (!start_) appear();
}

void IntroView::appear() {
  start_ = clock_.steadySeconds();
  // No control underneath keeps the keyboard while the card shows.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  qApp->installEventFilter(this);
  listening_ = true;
  frames_.start();
}

void IntroView::stopListening() {
  // The flag makes repeated calls harmless, as when a dismissed card is later destroyed.
  if (!listening_) return;
  qApp->removeEventFilter(this);
  listening_ = false;
}

void IntroView::frame() {
  if (!timedOut_ && elapsed() >= IntroTimeline::duration) {
    // The time-out closes the card, also the one of the launch: nothing quits here.
    timedOut_ = true;
    // Timer and filter stop before the model is told, so its listeners find a card that no longer
    // ticks or takes keys.
    frames_.stop();
    stopListening();
    suite_.setShowIntro(false);
    return;
  }
  update();
}

bool IntroView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Qt sends a ShortcutOverride ahead of the press to ask whether the focused widget wants the
  // key. Both are handled; other events, key releases included, take the normal path.
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, event);
  // An open menu runs its own keyboard; a card on its way out takes no keys.
  if (QApplication::activePopupWidget() || !isVisible()) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Ctrl stands where the other platform has Command: the menus' shortcuts keep working.
  if (key->key() != Qt::Key_Escape && key->modifiers().testFlag(Qt::ControlModifier)) return false;
  // Claim the key before any shortcut sees it, then act on (or drop) the press itself.
  event->accept();
  // Acting on the press alone keeps one keystroke from calling `dismiss` twice, since the override
  // for the same key also gets here.
  if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape) dismiss();
  return true;
}

void IntroView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAt(painter, size(), elapsed());
}

void IntroView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Placed in widget pixels, not design units, so it keeps its size at any scale: a width of 1280
  // puts it at (1220, 12).
  close_->move(width() - closeInset - closeSide, closeInset);
}

}  // namespace vantrel
