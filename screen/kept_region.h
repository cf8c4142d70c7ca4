// The active region kept while something is drawn in another one: set again when the
// guard ends, with the cursor at its top left as ConSetRegion leaves it.
#pragma once

#include "platform/console.h"

namespace taltu {

class KeptRegion {
 public:
  KeptRegion();
  ~KeptRegion();
  KeptRegion(const KeptRegion&) = delete;
  KeptRegion& operator=(const KeptRegion&) = delete;

 private:
  Region kept_;
};

}  // namespace taltu
