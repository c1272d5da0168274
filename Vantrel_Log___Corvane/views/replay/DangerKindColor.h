#pragma once

#include <QColor>

#include "danger/DangerKind.h"

namespace vantrel {

/// The kind's own colour, opaque, as the flags, lanes and key chips draw it.
QColor dangerKindColor(DangerKind kind);

}  // namespace vantrel
