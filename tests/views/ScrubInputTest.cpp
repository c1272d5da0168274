// The surface over the scrub track: the pointer, the wheel and the pinch onto the track's actions.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <string>
#include <vector>

#include "views/replay/ScrubInput.h"

namespace vantrel::test {
namespace {

/// Every action the surface calls, as "leftDown 0.25", "hover none", "zoomBy 2 0.5".
class ScrubInputTest : public testing::Test {
 protected:
  // The actions append to one list, so a test checks their order and their arguments in a single
  // comparison.
  ScrubInputTest() {
    const auto at = [this](const char* name) {
      return [this, name](double x) { calls.push_back(std::string(name) + " " + number(x)); };
    };
    input.setActions({
        .leftDown = at("leftDown"),
        .leftDrag = at("leftDrag"),
        .leftUp = [this] { calls.emplace_back("leftUp"); },
        .rightDown = at("rightDown"),
        .rightDrag = at("rightDrag"),
        .rightUp = [this] { calls.emplace_back("rightUp"); },
        .zoomBy = [this](double factor, double x) { calls.push_back("zoomBy " + number(factor) + " " + number(x)); },
        .hover = [this](std::optional<double> x) { calls.push_back("hover " + (x ? number(*x) : "none")); },
    });
    // Positions reach the actions as a share of this width: x = 100 is 0.25.
    input.resize(400, 44);
  }

  // Rounds to six decimals and prints up to six significant digits, so floating-point noise does
  // not reach the expected texts: the square root of 2 reads 1.41421.
  static std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(value * 1e6) / 1e6);
    return text;
  }

  // As in Qt, `button` is the one that caused the event and `held` those down after it. A move
  // therefore has no button of its own, and a release no longer lists the one let go.
  void mouse(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, QPointF(x, 20), input.mapToGlobal(QPointF(x, 20)), button, held, modifiers);
    QCoreApplication::sendEvent(&input, &event);
  }
  /// A wheel event; whether the surface kept it (a passed-on event is ignored).
  bool wheel(QPoint pixels, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase, bool inverted = false) {
    // The pointer is fixed at x = 100, which is the 0.25 in the expected zooms.
    QWheelEvent event(QPointF(100, 20), input.mapToGlobal(QPointF(100, 20)), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      phase, inverted);
    QCoreApplication::sendEvent(&input, &event);
    return event.isAccepted();
  }

  ScrubInput input;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(ScrubInputTest, TheLeftButtonSeeksAndDragsWithHover) {
  mouse(QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, 200, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 200, Qt::LeftButton, Qt::NoButton);
  // A move drags first and then updates the hover. The release passes no position; the last drag
  // stands.
  EXPECT_EQ(calls, (Calls{"leftDown 0.25", "leftDrag 0.5", "hover 0.5", "leftUp"}));
}

TEST_F(ScrubInputTest, ControlClickActsAsTheRightButtonToTheEnd) {
  // The role is decided at the press and remembered, because the later events may come without
  // Control.
  QTest::mousePress(&input, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 20));
  EXPECT_TRUE(input.controlDrag());
  // Control let go midway: still the right button's drag.
  mouse(QEvent::MouseMove, 300, Qt::NoButton, Qt::LeftButton);
  QTest::mouseRelease(&input, Qt::LeftButton, {}, QPoint(300, 20));
  EXPECT_EQ(calls, (Calls{"rightDown 0.25", "rightDrag 0.75", "hover 0.75", "rightUp"}));
  EXPECT_FALSE(input.controlDrag());

  calls.clear();
  // The remembered role has to end with its release, or this click would arrive as rightDown.
  QTest::mouseClick(&input, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_EQ(calls, (Calls{"leftDown 0.1", "leftUp"})) << "the next plain click is a left click again";
}

TEST_F(ScrubInputTest, TheRightButtonSlidesAndOpensNoMenu) {
  mouse(QEvent::MouseButtonPress, 200, Qt::RightButton, Qt::RightButton);
  mouse(QEvent::MouseMove, 100, Qt::NoButton, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, 100, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(calls, (Calls{"rightDown 0.5", "rightDrag 0.25", "hover 0.25", "rightUp"}));
  // With this policy Qt leaves the handling of the right button to the widget itself and does not
  // defer a menu to its parent.
  EXPECT_EQ(input.contextMenuPolicy(), Qt::PreventContextMenu);
  const QPoint at(100, 20);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, input.mapToGlobal(at));
  QCoreApplication::sendEvent(&input, &menu);
  EXPECT_TRUE(menu.isAccepted()) << "the track keeps the right click; nothing above it opens a menu";
}

TEST_F(ScrubInputTest, DragsPastTheEndsStopAtZeroAndOne) {
  mouse(QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, 900, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, -50, Qt::NoButton, Qt::LeftButton);
  // 900 / 400 is 2.25 and is cut to 1; -50 is cut to 0. The hover gets the same cut value as the
  // drag.
  EXPECT_EQ(calls, (Calls{"leftDown 0.025", "leftDrag 1", "hover 1", "leftDrag 0", "hover 0"}));
}

TEST_F(ScrubInputTest, ThePointerIsFollowedWithoutAPressUntilItLeaves) {
  // Without mouse tracking Qt sends move events only while a button is down, and there would be no
  // hover.
  EXPECT_TRUE(input.hasMouseTracking());
  mouse(QEvent::MouseMove, 40, Qt::NoButton, Qt::NoButton);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&input, &leave);
  EXPECT_EQ(calls, (Calls{"hover 0.1", "hover none"}));
}

TEST_F(ScrubInputTest, TheWheelZoomsByTwoPerSixtyPixelsOrThreeLines) {
  struct Case {
    const char* name;
    QPoint pixels;
    QPoint angle;
    bool inverted;
    std::string zoom;
  };
  // The factor is 2 to the power of pixels / 60, or of angle / 360 when there are no pixels. So 30
  // pixels give 2^0.5 = 1.41421, and one notch back, -120, gives 2^(-1/3) = 0.793701. The inverted
  // flag turns the sign round.
  const Case cases[] = {
      {"trackpad up", {0, 60}, {0, 0}, false, "zoomBy 2 0.25"},
      {"trackpad down", {0, -60}, {0, 0}, false, "zoomBy 0.5 0.25"},
      {"a half", {0, 30}, {0, 0}, false, "zoomBy 1.41421 0.25"},
      {"inverted", {0, 60}, {0, 0}, true, "zoomBy 0.5 0.25"},
      {"three notches", {0, 0}, {0, 360}, false, "zoomBy 2 0.25"},
      {"one notch back", {0, 0}, {0, -120}, false, "zoomBy 0.793701 0.25"},
      {"mostly vertical", {20, 30}, {0, 0}, false, "zoomBy 1.41421 0.25"},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_TRUE(wheel(c.pixels, c.angle, Qt::NoScrollPhase, c.inverted)) << c.name;
    EXPECT_EQ(calls, Calls{c.zoom}) << c.name;
  }
}

TEST_F(ScrubInputTest, CoastingIsSwallowedAndSidewaysScrollsPassOn) {
  // Accepting the event and acting on it are separate: momentum is accepted without a zoom, while
  // the two below are ignored and so go on to the parent.
  EXPECT_TRUE(wheel({0, 60}, {0, 0}, Qt::ScrollMomentum)) << "kept, so nothing around the track scrolls";
  EXPECT_FALSE(wheel({60, 20}, {0, 0})) << "mostly sideways";
  EXPECT_FALSE(wheel({0, 0}, {0, 0})) << "nothing vertical";
  EXPECT_TRUE(calls.empty());
}

TEST_F(ScrubInputTest, APinchZoomsByOnePlusItsValue) {
  const QPointingDevice* pad = QPointingDevice::primaryPointingDevice();
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, pad, 2, QPointF(300, 20), QPointF(300, 20), input.mapToGlobal(QPointF(300, 20)),
                            0.25, QPointF());
  QCoreApplication::sendEvent(&input, &pinch);
  // The gesture's value is a change, so 0.25 becomes the factor 1.25, and -0.25 would be 0.75. The
  // place is 300 / 400.
  EXPECT_EQ(calls, Calls{"zoomBy 1.25 0.75"});
}

TEST_F(ScrubInputTest, ANarrowSurfaceUsesThePositionUnscaledAndMissingActionsAreSkipped) {
  ScrubInput bare;
  // With no width to divide by, the position itself is taken as the share and still cut to 0 to 1.
  bare.resize(0, 44);
  EXPECT_EQ(bare.fraction(0.4), 0.4);
  EXPECT_EQ(bare.fraction(3), 1);
  QTest::mouseClick(&bare, Qt::LeftButton);  // no action set: nothing happens, nothing fails
  // A position that is not a number compares false with both limits, so it needs an outcome of its
  // own: the left end.
  EXPECT_EQ(input.fraction(std::nan("")), 0);
}

}  // namespace
}  // namespace vantrel::test
