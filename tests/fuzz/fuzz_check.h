// Invariant checks of the fuzz targets: a broken one prints what broke and aborts, which
// the fuzzer records as a crash and the regression runner as a failure.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace taltu::fuzz {

[[noreturn]] inline void InvariantBroken(const std::string& what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Require(bool ok, const std::string& what) {
  if (!ok) InvariantBroken(what);
}

}  // namespace taltu::fuzz
