#include "screen/kept_region.h"

#include "platform/console.h"

namespace taltu {

KeptRegion::KeptRegion() : min_(ConRegionMin), max_(ConRegionMax) {}

KeptRegion::~KeptRegion() {
  // ConRegionMin and ConRegionMax hold 0-based columns (low byte) and rows (high byte).
  ConSetRegion(static_cast<std::uint8_t>((min_ & 0xFF) + 1), static_cast<std::uint8_t>((min_ >> 8) + 1),
               static_cast<std::uint8_t>((max_ & 0xFF) + 1), static_cast<std::uint8_t>((max_ >> 8) + 1));
}

}  // namespace taltu
