#pragma once

#include <vector>

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "danger/DangerKind.h"
#include "replay/ReplaySource.h"

namespace vantrel {

class FlowLayout;
class ReplayFlags;

/// The replay's flag key: one chip per danger kind that has a rule, in the order of the key, wrapping
/// onto further rows in a narrow bar. Each chip shows the kind's colour, name and how it stood over
/// the pull, and hides or shows the kind's flags when clicked.
class FlagKeyView final : public QWidget {
  Q_OBJECT

 public:
  /// One kind's chip: a check swatch in the kind's colour (filled and ticked while the kind is
  /// shown, hollow while hidden), the kind's name and its standing.
  class Chip final : public QAbstractButton {
   public:
    Chip(ReplaySource::KeyEntry entry, ReplayFlags& flags, QWidget* parent = nullptr);

    const ReplaySource::KeyEntry& entry() const { return entry_; }
    bool shown() const;
    /// The standing as the chip words it: the count, "no data" or "no column".
    QString standingText() const;
    /// What a click would do, for the hover help.
    QString help() const;
    /// Takes a change of the filter: the look and the help follow it.
    void refresh();

    QSize sizeHint() const override;

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    ReplaySource::KeyEntry entry_;
    ReplayFlags& flags_;
  };

  static constexpr double chipSpacing = 14;
  static constexpr double rowSpacing = 4;

  explicit FlagKeyView(ReplayFlags& flags, QWidget* parent = nullptr);

  /// Shows the chips of `key`; an equal key keeps the chips as they are.
  void setKey(std::vector<ReplaySource::KeyEntry> key);
  const std::vector<ReplaySource::KeyEntry>& key() const { return key_; }

  /// The chips, in the order of the key.
  std::vector<Chip*> chips() const;

 private:
  ReplayFlags& flags_;
  FlowLayout* flow_;
  std::vector<ReplaySource::KeyEntry> key_;
};

}  // namespace vantrel
