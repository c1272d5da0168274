/*
 * Offers a menu of applications for one file and passes the chosen one to the model together with
 * that file. The file is fixed when the button is made, so `showFor` swaps in a new button when it
 * changes. The menu is filled just before it appears, and the caption is fitted at each paint to
 * the width the button has then.
 */
#include "views/desktop/OpenWithButton.h"

#include <QMenu>
#include <QPainter>

#include "model/AppModel.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/ButtonBar.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double borderWidth = 2;
constexpr double captionPixels = 16;
const QString caption = QStringLiteral("OPEN WITH...");
const QString noApplication = QStringLiteral("No application opens this file");

}  // namespace

void OpenWithButton::showFor(const std::optional<std::filesystem::path>& url, OpenWithButton*& button,
                             ButtonBar& bar) {
  // An unchanged file keeps its button, and with it a menu that may be open at that moment.
  if (button->url() == url) return;
  auto* replacement = new OpenWithButton(button->model_, url, button->face_);
  bar.replace(button, replacement);
  // `button` refers to the caller's own pointer, which would otherwise go on pointing at the
  // widget that has left the bar.
  button = replacement;
}

int OpenWithButton::leastWidth() { return BigButton::leastWidthFor(caption, captionPixels); }

OpenWithButton::OpenWithButton(AppModel& model, std::optional<std::filesystem::path> url, QSize face, QWidget* parent)
    : QToolButton(parent), model_(model), url_(std::move(url)), face_(face), menu_(new QMenu(this)) {
  setText(caption);
  setFocusPolicy(Qt::NoFocus);
  // Its own layout keeps the face's size; a `ButtonBar` may narrow it.
  setFixedHeight(face_.height());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  resize(face_);
  // A click opens the menu directly; the button has no action of its own.
  setPopupMode(QToolButton::InstantPopup);
  setMenu(menu_);
  setEnabled(url_.has_value());
  connect(menu_, &QMenu::aboutToShow, this, &OpenWithButton::fillMenu);
}

std::vector<DesktopApplications::Application> OpenWithButton::applications() const {
  if (!url_) return {};
  return DesktopApplications::forFile(*url_);
}

QString OpenWithButton::appName(const DesktopApplications::Application& application) {
  return QString::fromStdString(application.name);
}

void OpenWithButton::open(const DesktopApplications::Application& application) const {
  if (url_) model_.openOnDesktopWith(application.id, application.name, *url_);
}

void OpenWithButton::fillMenu() {
  menu_->clear();
  const std::vector<DesktopApplications::Application> offered = applications();
  for (const DesktopApplications::Application& application : offered) {
    // The lambda takes its own copy of the application, since `offered` is gone by the time an
    // entry is picked.
    menu_->addAction(appName(application), this, [this, application] { open(application); });
  }
  if (offered.empty() && url_) menu_->addAction(noApplication)->setEnabled(false);
}

void OpenWithButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF frame = rect();
  painter.fillRect(frame, toQColor(Theme::panel));
  QPen border(toQColor(Theme::line), borderWidth);
  border.setJoinStyle(Qt::MiterJoin);
  painter.setPen(border);
  // A pen is centred on its path, so the frame moves in by half the border, 1 pixel on each side;
  // without that the outer half would be cut off at the widget's edge.
  painter.drawRect(frame.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
  const BigButton::FittedCaption shown =
      BigButton::fitCaption(caption, captionPixels, width() - 2 * BigButton::captionInset);
  painter.setFont(systemFont(shown.pixels, true));
  painter.setPen(toQColor(url_ ? Theme::text : Theme::dim));
  painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown.text);
}

}  // namespace vantrel
