/*
 * Lends the global WindowAllocationsBeforeFailure to a scope; the old value is kept before it is
 * overwritten, so nested objects unwind in order.
 */
#include "tests/support/window_out_of_memory.h"

#include "screen/window_allocation.h"

namespace taltu {

SimulateWindowOutOfMemory::SimulateWindowOutOfMemory(unsigned successes)
    : kept_(WindowAllocationsBeforeFailure) {
  WindowAllocationsBeforeFailure = static_cast<int>(successes);
}

SimulateWindowOutOfMemory::~SimulateWindowOutOfMemory() { WindowAllocationsBeforeFailure = kept_; }

}  // namespace taltu
