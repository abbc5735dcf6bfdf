// Procedures still being written; each moves to its subsystem's folder.
#include "src/control/schrittleiste.h"

namespace ovrelt {
}  // namespace ovrelt
