// A name for one change, unique on this machine: the journal's follow-up lines name the
// change they report on by it.
#pragma once

#include <cstdint>
#include <string>

namespace taltu {

// "20261224T024043.123456Z-4711-1": the time in UTC to the microsecond, this process's
// id and how many names it has given before.
std::string NewChangeId();

// The same name as what makes it, for a run that names thousands of changes: taken
// (NewChangeIdStamp, which counts it as given) and written out (AppendChangeId) apart,
// and kept in a few bytes meanwhile. NewChangeId is the two at once.
struct ChangeIdStamp {
  std::int64_t seconds = 0;  // UTC, since 1970
  std::int32_t micros = 0;
  std::uint64_t count = 0;   // the how-many-th name of this process
};
ChangeIdStamp NewChangeIdStamp();
void AppendChangeId(std::string& out, const ChangeIdStamp& stamp);
// count names at once, the time taken once for all of them: the first, whose count the
// others follow on from (the i-th is the first with i added to its count).
ChangeIdStamp NewChangeIdStamps(std::uint64_t count);

// The name of one run's changes together ("batch"): "20261224T024043.123456Z-4711",
// the time the run first asked for it and this process's id; the same for the whole run.
std::string RunBatchId();

}  // namespace taltu
