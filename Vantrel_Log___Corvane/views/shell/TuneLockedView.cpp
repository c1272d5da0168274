#include "views/shell/TuneLockedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "model/EditionNote.h"
#include "model/SuiteState.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr int spacing = 18;
constexpr int inset = 40;

QLabel* line(const QString& text, const QFont& font, Color color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  setTextColor(*label, color);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

TuneLockedView::TuneLockedView(SuiteState& suite, QWidget* parent) : QWidget(parent) {
  fillBackground(*this, Theme::bg);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(spacing);
  layout->setContentsMargins(inset, inset, inset, inset);

  layout->addStretch(1);
  layout->addWidget(line(QStringLiteral("TUNE"), systemFont(28.0 * 4 / 3, true), Theme::text, this), 0, Qt::AlignHCenter);
  layout->addWidget(line(QStringLiteral("LOCKED IN THIS RELEASE"), systemFont(11.0 * 4 / 3, true), Theme::amber, this),
                    0, Qt::AlignHCenter);

  paragraph_ = line(QString::fromUtf8(editionParagraph), systemFont(TextStyle::body), Theme::dim, this);
  paragraph_->setWordWrap(true);
  paragraph_->setMaximumWidth(paragraphWidth);
  // A wrapping label asks for a width of its own choosing: between two stretches it takes all the
  // width it may have, and the stretches share the rest.
  auto* paragraphRow = new QHBoxLayout;
  paragraphRow->addStretch(1);
  paragraphRow->addWidget(paragraph_, 1000);
  paragraphRow->addStretch(1);
  layout->addLayout(paragraphRow);

  back_ = new QPushButton(QStringLiteral("BACK TO LOG"), this);
  back_->setFont(systemFont(TextStyle::body));
  back_->setMinimumSize(140, 32);
  back_->setDefault(true);
  back_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(back_, 0, Qt::AlignHCenter);
  layout->addStretch(1);

  connect(back_, &QPushButton::clicked, this, [&suite] { suite.setSection(SuiteSection::log); });
  // Outside a dialog a default button takes no Return of its own; the notice's shortcut lives only
  // while the notice is shown.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, back_, &QPushButton::click);
  }
}

}  // namespace vantrel
