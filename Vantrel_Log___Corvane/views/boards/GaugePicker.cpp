/*
 * Shows the model's channels as a filterable list and keeps track of which one is picked. Typing
 * in the filter refills the list, and both a refill and a click on a row end in the same selection
 * step, which also switches ADD on or off. The picked channel is remembered by key and source
 * rather than by row, because rows are thrown away at each refill. Pressing ADD passes the key
 * picked at that moment to the caller's action.
 */
#include "views/boards/GaugePicker.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int inset = 16;
constexpr int gap = 10;
constexpr double titlePixels = 44.0 / 3.0;
constexpr double rowPixels = 44.0 / 3.0;
constexpr double filterPixels = 16;
constexpr double buttonHeight = 44;
constexpr double buttonTextSize = 12;
// Key and source travel on the item itself, since its visible text may repeat or carry a suffix
// and cannot identify the channel.
constexpr int keyRole = Qt::UserRole;
constexpr int sourceRole = Qt::UserRole + 1;

using Source = ChannelPickerRow::Source;

std::string keyOf(const QListWidgetItem& item) { return item.data(keyRole).toString().toStdString(); }
Source sourceOf(const QListWidgetItem& item) { return static_cast<Source>(item.data(sourceRole).toInt()); }

const char* sourceWords(Source source) {
  switch (source) {
    case Source::session:
      return "   from this session";
    case Source::catalogue:
      return "   from the catalogue";
    case Source::other:
      break;
  }
  return "";
}

QString cssColor(Color color) { return toQColor(color).name(); }

// A button as wide as its caption needs.
BigButton* naturalButton(BigButton::Fields fields, QWidget* parent) {
  fields.height = buttonHeight;
  fields.size = buttonTextSize;
  // Made in two steps: the button must exist with its caption and text size before it can be asked
  // for its width, which is then written back into its fields.
  auto* button = new BigButton(fields, parent);
  fields.width = button->sizeHint().width();
  button->setFields(std::move(fields));
  return button;
}

}  // namespace

GaugePicker::GaugePicker(AppModel& model, const QString& title, std::function<void(const std::string&)> add,
                         std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), model_(model), add_(std::move(add)) {
  // Blocks input to the parent window for as long as the sheet is open.
  setWindowModality(Qt::WindowModal);
  setFixedSize(fixedWidth, fixedHeight);
  setWindowTitle(title);
  fillBackground(*this, Theme::bg);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(gap);

  auto* heading = new QLabel(title, this);
  heading->setFont(systemFont(titlePixels, true));
  setTextColor(*heading, Theme::text);
  column->addWidget(heading);

  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("filter"));
  filter_->setFont(systemFont(filterPixels));
  filter_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 5px; }")
                             .arg(cssColor(Theme::panel), cssColor(Theme::text), cssColor(Theme::line)));
  column->addWidget(filter_);

  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFont(systemFont(rowPixels));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; }")
                           .arg(cssColor(Theme::panel), cssColor(Theme::text)));
  column->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(gap);
  cancelButton_ = naturalButton({.caption = QStringLiteral("CANCEL"), .action = std::move(cancel)}, this);
  addButton_ = naturalButton({.caption = QStringLiteral("ADD"), .primary = true, .action = [this] {
                                // The selection is read when the button is pressed, not when it is
                                // built.
                                if (selection_ && add_) add_(*selection_);
                              }},
                             this);
  buttons->addStretch();
  buttons->addWidget(cancelButton_, 0, Qt::AlignVCenter);
  buttons->addWidget(addButton_, 0, Qt::AlignVCenter);
  buttons->addStretch();
  column->addLayout(buttons);

  connect(filter_, &QLineEdit::textChanged, this, &GaugePicker::showRows);
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // A null item is ignored here; an emptied list is dealt with by showRows(), which calls
    // select() itself.
    if (item) select(item);
  });

  // The first fill comes last because it reads the filter and ends by updating the ADD button, so
  // all of these must already exist.
  showRows();
  filter_->setFocus();
}

QString GaugePicker::shownLabel(const ChannelPickerRow& row, const std::vector<ChannelPickerRow>& rows) {
  const QString label = QString::fromStdString(row.label);
  const auto same = [&row](const ChannelPickerRow& other) {
    // Only a namesake from another source counts. If "Boost" is offered by both the session and
    // the catalogue, the first reads "Boost   from this session"; two "Boost" rows of one source
    // both stay plain, as the suffix would not tell them apart.
    return other.label == row.label && other.source != row.source;
  };
  if (!std::any_of(rows.begin(), rows.end(), same)) return label;
  return label + QString::fromUtf8(sourceWords(row.source));
}

std::vector<ChannelPickerRow> GaugePicker::matching(const std::vector<ChannelPickerRow>& rows, const QString& filter) {
  if (filter.isEmpty()) return rows;
  // Labels are lower-cased before the comparison and keys are not. A filter "RPM" becomes "rpm"
  // and finds the label "Engine RPM" or the key "rpm_1".
  const QString wanted = filter.toLower();
  std::vector<ChannelPickerRow> kept;
  for (const ChannelPickerRow& row : rows) {
    if (QString::fromStdString(row.label).toLower().contains(wanted) ||
        QString::fromStdString(row.key).contains(wanted)) {
      kept.push_back(row);
    }
  }
  return kept;
}

// The rows the filter lets through. The selected row stays selected while it shows; otherwise
// the first row shown is selected, as when the picker opens.
void GaugePicker::showRows() {
  const std::vector<ChannelPickerRow> rows = model_.channelPickerList();
  {
    // Clearing the list and setting the current item would otherwise signal a change and run
    // select() in mid-refill, overwriting the very selection the loop compares against.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const ChannelPickerRow& row : matching(rows, filter_->text())) {
      // Labels are judged against the full list, not the filtered one, so a row's suffix does not
      // come and go while the person types.
      auto* item = new QListWidgetItem(shownLabel(row, rows), list_);
      item->setData(keyRole, QString::fromStdString(row.key));
      item->setData(sourceRole, static_cast<int>(row.source));
      // Key and source must both match, as two sources may offer the same key. With nothing
      // selected the empty optional equals no key, and the first row is taken below.
      if (!list_->currentItem() && row.key == selection_ && row.source == selectedSource_) list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
  }
  // Called by hand because the signals were blocked. With no rows the current item is null, which
  // clears the selection and disables ADD.
  select(list_->currentItem());
}

void GaugePicker::select(const QListWidgetItem* item) {
  if (item) {
    selection_ = keyOf(*item);
    selectedSource_ = sourceOf(*item);
  } else {
    // The source may stay as it was: it is only compared together with a key, and there is none
    // now.
    selection_.reset();
  }
  enableAdd();
}

void GaugePicker::enableAdd() {
  BigButton::Fields fields = addButton_->fields();
  fields.enabled = selection_.has_value();
  addButton_->setFields(std::move(fields));
}

}  // namespace vantrel
