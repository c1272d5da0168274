#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "model/ChannelPickerRow.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace vantrel {

class AppModel;
class BigButton;

/// The sheet in which the person picks the channel of a new gauge from the catalogue, narrowed by a
/// filter. It neither closes itself nor changes the pages: ADD and CANCEL run the caller's actions,
/// and the caller closes it. Escape dismisses it as a dialog (`rejected`).
class GaugePicker final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int fixedWidth = 560;
  static constexpr int fixedHeight = 600;

  /// Shows the model's catalogue under `title`; the first row is selected.
  GaugePicker(AppModel& model, const QString& title, std::function<void(const std::string& key)> add,
              std::function<void()> cancel, QWidget* parent = nullptr);

  /// The rows `filter` lets through, in their order: those whose label contains it in any letter
  /// case, or whose key contains it lower-cased (keys are matched as written).
  static std::vector<ChannelPickerRow> matching(const std::vector<ChannelPickerRow>& rows, const QString& filter);

  /// What a row shows: its label, and where another row of `rows` has the same label, the list it
  /// comes from, so the two can be told apart.
  static QString shownLabel(const ChannelPickerRow& row, const std::vector<ChannelPickerRow>& rows);

  /// The key of the selected row; always a row the filter shows, so ADD adds what the person sees
  /// selected. A filter that hides the selected row selects its first row instead; one that leaves
  /// no row selects nothing.
  const std::optional<std::string>& selection() const { return selection_; }

  QLineEdit& filterField() { return *filter_; }
  QListWidget& list() { return *list_; }
  BigButton& addButton() { return *addButton_; }
  BigButton& cancelButton() { return *cancelButton_; }

 private:
  void showRows();
  void select(const QListWidgetItem* item);
  void enableAdd();

  AppModel& model_;
  std::function<void(const std::string&)> add_;
  QLineEdit* filter_;
  QListWidget* list_;
  BigButton* cancelButton_;
  BigButton* addButton_;
  std::optional<std::string> selection_;
  // Which of the rows that may offer the selected key is the selected one.
  ChannelPickerRow::Source selectedSource_ = ChannelPickerRow::Source::other;
};

}  // namespace vantrel
