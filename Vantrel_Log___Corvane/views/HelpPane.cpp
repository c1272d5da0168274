/*
 * Makes an empty, fixed-width column in the background colour; the SuiteState goes unused.
 */
#include "views/HelpPane.h"

#include "views/QtTheme.h"

namespace vantrel {

HelpPane::HelpPane(SuiteState&, QWidget* parent) : QWidget(parent) {
  setFixedWidth(paneWidth);
  fillBackground(*this, Theme::bg);
}

}  // namespace vantrel
