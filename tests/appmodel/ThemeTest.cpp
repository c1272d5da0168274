/*
 * Checks the palette, the words that name its colours, the blending of two colours and the colours
 * of a button in each state. The expected palette is written out again as hex bytes, so a changed
 * colour fails here and does not move along with its own test. Channels are fractions of 255 and
 * mostly compared exactly; a tolerance is allowed only where a blend may differ in its last
 * digits.
 */
#include <gtest/gtest.h>

#include "model/ButtonLook.h"
#include "model/Theme.h"

namespace vantrel {

// GoogleTest finds this printer through the namespace of its argument, so it has to stand in
// vantrel beside Color and not in test. Channels are multiplied back by 255 so that a failure
// reads as byte values.
void PrintTo(const Color& c, std::ostream* out) {
  *out << "(" << c.red * 255 << ", " << c.green * 255 << ", " << c.blue * 255 << ")/255";
}

namespace test {
namespace {

// Dividing by 255.0 keeps the fraction; dividing by the integer 255 would turn each byte below 255
// into 0.
Color hex(int red, int green, int blue) { return {red / 255.0, green / 255.0, blue / 255.0}; }

TEST(Theme, ElevenColoursFromTheirHexBytes) {
  EXPECT_EQ(Theme::bg, hex(0x09, 0x0D, 0x1B));
  EXPECT_EQ(Theme::panel, hex(0x11, 0x1A, 0x2C));
  EXPECT_EQ(Theme::line, hex(0x26, 0x35, 0x51));
  EXPECT_EQ(Theme::text, hex(0xF0, 0xF7, 0xFF));
  EXPECT_EQ(Theme::dim, hex(0xA0, 0xB1, 0xC9));
  EXPECT_EQ(Theme::bad, hex(0xFF, 0x62, 0x5D));
  EXPECT_EQ(Theme::cyan, hex(0x46, 0xE6, 0xE0));
  EXPECT_EQ(Theme::pink, hex(0xFF, 0x65, 0xBC));
  EXPECT_EQ(Theme::green, hex(0x5C, 0xE6, 0x8A));
  EXPECT_EQ(Theme::amber, hex(0xFF, 0xB8, 0x4D));
  EXPECT_EQ(Theme::deepRed, hex(0x31, 0x18, 0x23));
}

struct NamedCase {
  const char* word;
  Color expected;
};

TEST(Theme, ColourWordsNameTheirPaletteColourExactly) {
  // Not a palette colour, so getting it back can only mean that the word was not recognised.
  const Color fallback = hex(1, 2, 3);
  // "white" is the text colour and "red" the bad one. Case and blanks count: "Red" and "white "
  // get the fallback.
  const NamedCase cases[] = {
      {"cyan", hex(0x46, 0xE6, 0xE0)},  {"pink", hex(0xFF, 0x65, 0xBC)},  {"white", hex(0xF0, 0xF7, 0xFF)},
      {"green", hex(0x5C, 0xE6, 0x8A)}, {"amber", hex(0xFF, 0xB8, 0x4D)}, {"red", hex(0xFF, 0x62, 0x5D)},
      {"Red", fallback},                {"", fallback},                   {"auto", fallback},
      {"white ", fallback},             {"blue", fallback},
  };
  for (const NamedCase& c : cases) EXPECT_EQ(colorNamed(c.word, fallback), c.expected) << '"' << c.word << '"';
}

TEST(Theme, BlendIsExactHalfwayAndGoesOnPastItsEnds) {
  // Halfway gives red 162.5, green 165.5 and blue 206 of 255: the halves are kept, not rounded to
  // whole bytes.
  EXPECT_EQ(blendColor(Theme::cyan, Theme::pink, 0.5),
            Theme::srgb((70 + 255) / 2.0 / 255, (230 + 101) / 2.0 / 255, (224 + 188) / 2.0 / 255));
  EXPECT_EQ(blendColor(Theme::cyan, Theme::pink, 0), Theme::cyan);
  const Color end = blendColor(Theme::cyan, Theme::pink, 1);
  EXPECT_NEAR(end.red, 255 / 255.0, 1e-12);
  EXPECT_NEAR(end.green, 101 / 255.0, 1e-12);
  EXPECT_NEAR(end.blue, 188 / 255.0, 1e-12);

  // Half as far again beyond pink: red 70 + 1.5 * 185 = 347.5, green 230 - 193.5 = 36.5, blue 224
  // - 54 = 170. Red ends above 255, hence a channel over 1.
  const Color past = blendColor(Theme::cyan, Theme::pink, 1.5);
  EXPECT_NEAR(past.red, (70 + 1.5 * (255 - 70)) / 255, 1e-12);  // beyond 1: not clamped
  EXPECT_NEAR(past.green, (230 + 1.5 * (101 - 230)) / 255, 1e-12);
  EXPECT_NEAR(past.blue, (224 + 1.5 * (188 - 224)) / 255, 1e-12);
  EXPECT_GT(past.red, 1.0);
}

struct LookCase {
  const char* name;
  ButtonLook::State state;
  Color caption;
  Color fill;
  Color border;
};

TEST(ButtonLook, EachStateHasItsColours) {
  const Color text = hex(0xF0, 0xF7, 0xFF), panel = hex(0x11, 0x1A, 0x2C), line = hex(0x26, 0x35, 0x51);
  const Color cyan = hex(0x46, 0xE6, 0xE0), bg = hex(0x09, 0x0D, 0x1B), bad = hex(0xFF, 0x62, 0x5D);
  const Color dim = hex(0xA0, 0xB1, 0xC9);
  // The rows show which state wins. On beats primary, and hovering changes the fill only of a
  // plain or armed button. Disabling dims the caption and ignores the hover, but the border stays
  // cyan for armed and primary, and an on button keeps its red fill and border.
  const LookCase cases[] = {
      {"plain", {}, text, panel, line},
      {"plain hovered", {.hover = true}, text, line, line},
      {"armed", {.armed = true}, cyan, panel, cyan},
      {"armed hovered", {.armed = true, .hover = true}, cyan, line, cyan},
      {"primary", {.primary = true}, bg, cyan, cyan},
      {"primary hovered", {.primary = true, .hover = true}, bg, cyan, cyan},
      {"on", {.on = true}, bg, bad, bad},
      {"on hovered", {.on = true, .hover = true}, bg, bad, bad},
      {"on and primary", {.primary = true, .on = true}, bg, bad, bad},
      {"disabled", {.enabled = false}, dim, panel, line},
      {"disabled hovered", {.enabled = false, .hover = true}, dim, panel, line},
      {"disabled primary", {.primary = true, .enabled = false}, dim, panel, cyan},
      {"disabled armed", {.armed = true, .enabled = false}, dim, panel, cyan},
      {"disabled on", {.on = true, .enabled = false}, dim, bad, bad},
  };
  for (const LookCase& c : cases) {
    EXPECT_EQ(ButtonLook::of(c.state), (ButtonLook{c.caption, c.fill, c.border})) << c.name;
  }
}

}  // namespace
}  // namespace test
}  // namespace vantrel
