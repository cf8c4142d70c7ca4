/*
 * Reads the active region when built and sets it back when destroyed.
 */
#include "screen/kept_region.h"

namespace taltu {

KeptRegion::KeptRegion() : kept_(ConRegion()) {}

KeptRegion::~KeptRegion() { ConSetRegion(kept_); }

}  // namespace taltu
