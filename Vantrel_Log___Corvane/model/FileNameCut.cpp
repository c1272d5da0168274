#include "model/FileNameCut.h"

#include <algorithm>
#include <vector>

#include <QRegularExpression>

namespace vantrel {

namespace {

const QChar ellipsis(0x2026);

// The pieces' ranks: the lower, the longer a piece is kept.
enum class Rank { time, day, trailer, kind, year, extension };

struct Piece {
  QString text;
  Rank rank;
};

// The name's pieces in the order they are shown, or none without a stamp. The stamp stands apart
// from other digits; a clash suffix ("-2") belongs to the time it tells apart. After it comes the
// extension, unless the name goes on otherwise; what follows is kept like what the list adds after
// the name (after three blanks).
std::optional<std::vector<Piece>> piecesOf(const QString& text) {
  static const QRegularExpression stamp(QStringLiteral("(?<!\\d)(\\d{4})(\\d{4}-)(\\d{6}(?:-\\d+)?)(?!\\d)"));
  static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9]+(?=$|   )"));
  const QRegularExpressionMatch match = stamp.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QString rest = text.mid(match.capturedEnd());
  const qsizetype extensionEnd = extension.match(rest).capturedEnd();  // -1 without one
  return std::vector<Piece>{{text.left(match.capturedStart()), Rank::kind},
                            {match.captured(1), Rank::year},
                            {match.captured(2), Rank::day},
                            {match.captured(3), Rank::time},
                            {rest.left(std::max<qsizetype>(extensionEnd, 0)), Rank::extension},
                            {rest.mid(std::max<qsizetype>(extensionEnd, 0)), Rank::trailer}};
}

// The pieces ranked up to `kept` with "…" for each run of the others. The extension is given up
// without a mark where another piece is given up, as the name then shows it is cut already.
QString joined(const std::vector<Piece>& pieces, Rank kept) {
  const bool cutElsewhere = std::ranges::any_of(pieces, [&](const Piece& piece) {
    return piece.rank > kept && piece.rank != Rank::extension && !piece.text.isEmpty();
  });
  QString shown;
  bool cutBefore = false;
  for (const Piece& piece : pieces) {
    if (piece.text.isEmpty()) continue;
    if (piece.rank <= kept) {
      shown += piece.text;
      cutBefore = false;
    } else if (piece.rank != Rank::extension || !cutElsewhere) {
      if (!cutBefore) shown += ellipsis;
      cutBefore = true;
    }
  }
  return shown;
}

}  // namespace

std::optional<QString> FileNameCut::shown(const QString& text, double room, const Width& width) {
  const std::optional<std::vector<Piece>> pieces = piecesOf(text);
  if (!pieces) return std::nullopt;
  if (width(text) <= room) return text;
  // Whole but for the extension, then fewer and fewer pieces.
  for (int kept = static_cast<int>(Rank::year); kept >= static_cast<int>(Rank::time); --kept) {
    const QString shown = joined(*pieces, static_cast<Rank>(kept));
    if (width(shown) <= room) return shown;
  }
  // Not even the time fits: its end, which changes the most often, is kept.
  const QString& clock =
      std::ranges::find_if(*pieces, [](const Piece& piece) { return piece.rank == Rank::time; })->text;
  for (qsizetype kept = clock.size() - 1; kept > 0; --kept) {
    const QString shown = ellipsis + clock.right(kept);
    if (width(shown) <= room) return shown;
  }
  return QString(ellipsis);
}

}  // namespace vantrel
