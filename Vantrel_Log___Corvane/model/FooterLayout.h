#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "model/FooterText.h"

namespace vantrel {

/// How the footer's text takes its few lines: where the whole text does not fit, its parts give
/// way as each says (`FooterText::Part::Room`), so that what the person must read stays whole.
namespace FooterLayout {

/// The width of a line of text as it is drawn.
using Measure = std::function<double(const QString&)>;

/// The lines `text` shows on at most `maxLines` lines of `width`, each line no wider than `width` by
/// `measure`. Lines break at blanks, and after each "/" of a path's folders; never inside a word.
///
/// The first of these that fits: the whole text; then without its optional parts; then with the
/// folders of its paths giving way one by one from their start ("…/pulls/"); then with fewer and
/// fewer of its words, from its end, "…" after the last one shown. At each of them a part that
/// starts a spare line first gets a line of its own, else follows the part before after its lead.
/// None when even the shortest of them does not fit.
std::optional<QStringList> lines(const FooterText& text, double width, int maxLines, const Measure& measure);

}  // namespace FooterLayout

}  // namespace vantrel
