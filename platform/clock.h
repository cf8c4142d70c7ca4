// The journal's clock: the time now in UTC, and UTC times shown as the operator's local
// time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace taltu {

// Now in UTC, ISO 8601 to the second: "2026-12-24T02:40:43Z".
std::string UtcTimestampNow();

// "2026-12-24T02:40:43Z" as local time, "2026-12-24 03:40:43" (the TZ of this process);
// nothing when the text is not such a time.
std::optional<std::string> LocalTimeOfUtcStamp(std::string_view stamp);

}  // namespace taltu
