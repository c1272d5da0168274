#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "model/ChannelPickerRow.h"

class QLineEdit;
class QListWidget;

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

  /// The key of the selected row; it stays selected when the filter hides its row, and ADD adds it
  /// while the filter leaves any row.
  const std::optional<std::string>& selection() const { return selection_; }

  QLineEdit& filterField() { return *filter_; }
  QListWidget& list() { return *list_; }
  BigButton& addButton() { return *addButton_; }
  BigButton& cancelButton() { return *cancelButton_; }

 private:
  void showRows();
  void select(std::optional<std::string> key);
  void enableAdd();

  AppModel& model_;
  std::function<void(const std::string&)> add_;
  QLineEdit* filter_;
  QListWidget* list_;
  BigButton* cancelButton_;
  BigButton* addButton_;
  std::optional<std::string> selection_;
};

}  // namespace vantrel
