// The count that lets a test make a window's heap request fail (window_out_of_memory.h).
// The toolkit only counts it down; nothing in the program sets it.
#pragma once

namespace taltu {

// Window allocations that still succeed before the next one fails as if the heap were
// exhausted; negative while none is to fail.
extern int WindowAllocationsBeforeFailure;

}  // namespace taltu
