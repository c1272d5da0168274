#include "views/LogRootView.h"

#include "views/QtTheme.h"

namespace vantrel {

LogRootView::LogRootView(AppModel&, QWidget* parent) : QWidget(parent) { fillBackground(*this, Theme::bg); }

}  // namespace vantrel
