#pragma once

namespace vantrel {

/// Which stretch of a recording the replay bar's scrub track shows: the recording's length, how far
/// the track is zoomed, where the visible window starts, and whether the user holds the window away
/// from the playhead. The window follows the playhead while it plays, stays where the user pans it,
/// and follows again once the playhead is back inside. A plain value with no clock: the replay bar
/// asks it to follow on every position change and maps pointer positions to times through it.
struct ReplayTimeline {
  static constexpr double maxZoom = 64;

  double length = 0;  ///< the recording's length in seconds, never negative
  double zoom = 1;    ///< 1 shows the whole recording; at most `maxZoom`
  double start = 0;   ///< seconds since the first row at the window's left edge
  bool held = false;  ///< the user holds the window away from the playhead

  ReplayTimeline() = default;

  /// A timeline of `length` (0 when negative or not a number) at `zoom` (held between 1 and 64; 1
  /// when not a number), its window centred on `centre` as far as the recording's ends allow.
  ReplayTimeline(double length, double zoom, double centre);

  /// The visible span: `length` divided by `zoom`.
  double visible() const { return length / zoom; }
  /// The window's end: `start` plus the visible span.
  double end() const { return start + visible(); }

  /// Whether `time` lies in the window, with 1e-9 s to spare at both edges.
  bool contains(double time) const;

  /// Keeps the window on the playback `position`: a held window stays put until the position is
  /// inside it, which ends the hold; a followed window re-centres on a position outside it. Answers
  /// whether the position is now in the window.
  bool follow(double position);

  /// Moves the window to `newStart` by hand (as far as the ends allow) and holds it there; nothing
  /// happens at zoom 1.
  void pan(double newStart);

  void hold() { held = true; }
  void release() { held = false; }

  /// Zooms by `factor` (the result held between 1 and 64) keeping `anchor` at the same place on the
  /// track, as far as the ends allow; zooming out to 1 ends the hold.
  void zoomBy(double factor, double anchor);

  /// Zooms to `level` (held between 1 and 64) as `zoomBy` does.
  void zoomTo(double level, double anchor);

  /// The time under a `fraction` of the track's width (held between 0 and 1; 0 when not a number).
  double time(double fraction) const;

  bool operator==(const ReplayTimeline&) const = default;

 private:
  /// `wanted` as a window start that keeps the window inside the recording.
  double clampedStart(double wanted) const;
};

}  // namespace vantrel
