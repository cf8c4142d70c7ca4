// The time of day, for the journal.
#pragma once

#include <string>

namespace taltu {

// Now in UTC, ISO 8601 to the second: "2026-12-24T02:40:43Z".
std::string UtcTimestampNow();

}  // namespace taltu
