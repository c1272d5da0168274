/*
 * Works out a tile's complete look in one pass from its state and four switches. `of` settles the
 * flash and the accent first, because the later fields build on them; `flashOr` then turns content
 * white during a flash. Nothing is kept between calls, so equal inputs give equal looks.
 */
#include "model/TileLook.h"

#include "model/GaugeFraction.h"
#include "model/SegmentBar.h"

namespace vantrel {

namespace {

constexpr double bigStrip = 46;
constexpr double smallStrip = 24;
constexpr double thickBorder = 2;
constexpr double thinBorder = 1;
constexpr double flashingTrackOpacity = 0.47;

Color shownAccent(const TileState& s) {
  // Disabled is tested before alert, so a tile without data shows no warning accent.
  if (s.disabled) return Theme::line;
  if (s.alert) return Theme::bad;
  return s.accent;
}

// The value's colour apart from flashing: the first rule that holds.
Color valueColor(const TileState& s, Color accent) {
  if (s.disabled) return Theme::dim;
  if (s.alert || s.danger) return Theme::bad;
  if (s.colorValue) return accent;
  return Theme::text;
}

}  // namespace

TileLook TileLook::of(const TileState& s, bool big, bool bar, bool hover, bool flashOn) {
  TileLook look;
  // `flashOn` is the blink phase: a tile in danger alternates between its flashing and its steady
  // look.
  look.flash = s.danger && !s.disabled && flashOn;
  look.accent = shownAccent(s);
  const bool flash = look.flash;
  const auto flashOr = [flash](Color otherwise) { return flash ? white : otherwise; };

  look.background = flash ? Theme::bad : (s.alert ? Theme::deepRed : Theme::panel);
  // Hover wins over the warning colour, and the border does not pass through `flashOr`, so it
  // stays steady while the content flashes.
  look.border = hover ? Theme::cyan : (s.danger || s.alert ? Theme::bad : Theme::line);
  look.borderWidth = s.danger || hover ? thickBorder : thinBorder;
  look.strip = flashOr(look.accent);
  look.stripWidth = big ? bigStrip : smallStrip;

  // Only a big tile's caption takes the accent.
  look.caption = flashOr(big && !s.disabled ? look.accent : Theme::dim);
  look.captionPixels = big ? 12 : 32.0 / 3.0;

  look.value = flashOr(valueColor(s, look.accent));
  look.valuePixels = big ? 136.0 / 3.0 : 76.0 / 3.0;
  look.showUnits = !s.disabled && !s.units.empty();
  look.units = flashOr(Theme::dim);

  look.showNoteTag = s.tag.has_value() && !s.disabled;
  look.showPeakTag = s.held && !s.disabled;

  // One of the two texts is enough to show the pair.
  look.showMinMax = !s.disabled && !(s.min.empty() && s.max.empty());
  look.minMaxLabel = flashOr(Theme::dim);
  look.minMaxNumber = flashOr(s.alert || s.held ? Theme::bad : Theme::text);
  look.minMaxPixels = big ? 34.0 / 3.0 : 10;

  look.showBar = bar;
  look.gaugeColor = flashOr(look.accent);
  // Uses the bar's own rounding up: a fraction of 0.51 reaches 12.24 segments and lights 13.
  look.litSegments = bar ? SegmentBar{.fraction = gaugeFraction(s), .color = look.gaugeColor}.lit() : 0;

  look.track = flashOr(Theme::line);
  look.trackOpacity = flash ? flashingTrackOpacity : 1;
  look.dialLabel = flashOr(Theme::dim);
  return look;
}

}  // namespace vantrel
