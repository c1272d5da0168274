/*
 * Paints the section as a plain area in the background colour.
 */
#include "views/ListenView.h"

#include "views/QtTheme.h"

namespace vantrel {

ListenView::ListenView(ListenModel&, AppModel&, QWidget* parent) : QWidget(parent) { fillBackground(*this, Theme::bg); }

}  // namespace vantrel
