/*
 * Bridges the danger kinds' packed colour numbers to Qt's colour type.
 */
#include "views/replay/DangerKindColor.h"

namespace vantrel {

QColor dangerKindColor(DangerKind kind) { return QColor::fromRgb(DangerKinds::color(kind) | 0xFF000000u); }

}  // namespace vantrel
