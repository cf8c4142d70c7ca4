// A name for one change, unique on this machine: the journal's follow-up lines name the
// change they report on by it.
#pragma once

#include <string>

namespace taltu {

// "20261224T024043.123456Z-4711-1": the time in UTC to the microsecond, this process's
// id and how many names it has given before.
std::string NewChangeId();

// The name of one run's changes together ("batch"): "20261224T024043.123456Z-4711",
// the time the run first asked for it and this process's id; the same for the whole run.
std::string RunBatchId();

}  // namespace taltu
