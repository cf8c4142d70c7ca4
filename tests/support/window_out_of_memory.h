// Test support: a window's heap request that fails as if the heap were exhausted, so that
// the run-time error 203 path can be driven. Not part of the program.
#pragma once

namespace taltu {

// While it lives, the window allocation after `successes` more successful ones fails
// (once). On destruction the failure that was set before comes back.
class SimulateWindowOutOfMemory {
 public:
  explicit SimulateWindowOutOfMemory(unsigned successes = 0);
  ~SimulateWindowOutOfMemory();
  SimulateWindowOutOfMemory(const SimulateWindowOutOfMemory&) = delete;
  SimulateWindowOutOfMemory& operator=(const SimulateWindowOutOfMemory&) = delete;

 private:
  int kept_;
};

}  // namespace taltu
