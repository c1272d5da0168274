/*
 * Turns a meter kind into a new decoder object by comparing its key with those of the table, one
 * after the other. The caller owns the result, and nothing is opened or shared here.
 */
#include "meters/Wideband.h"

#include "meters/AEMWideband.h"
#include "meters/APSXWideband.h"
#include "meters/EcotronsWideband.h"
#include "meters/FourteenPoint7Wideband.h"
#include "meters/InnovateWideband.h"
#include "meters/PLXWideband.h"
#include "meters/TechEdgeWideband.h"
#include "meters/ZeitronixWideband.h"

namespace vantrel::Wideband {

std::unique_ptr<SerialWideband> make(const WidebandKind& kind, std::string port, UptimeClock clock) {
  // Only the key decides, so a kind whose other fields differ still gets its class. The port text
  // is moved only in the branch that returns, hence at most once.
  if (kind.key == WidebandKind::innovate.key) return std::make_unique<InnovateWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::aem.key) return std::make_unique<AEMWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::plx.key) return std::make_unique<PLXWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::zeitronix.key) return std::make_unique<ZeitronixWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::techedge.key) return std::make_unique<TechEdgeWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::ecotrons.key) return std::make_unique<EcotronsWideband>(std::move(port), clock);
  if (kind.key == WidebandKind::fourteenPoint7.key) {
    return std::make_unique<FourteenPoint7Wideband>(std::move(port), clock);
  }
  // Reached by the APSX key and by any unknown one, so the result is never null; this class alone
  // is handed the caller's kind.
  return std::make_unique<APSXWideband>(kind, std::move(port), clock);
}

}  // namespace vantrel::Wideband
