// --revert BATCH: every change one run made put back, each only while its slice still
// holds that change's new bytes, latest first; one journal line per change put back
// (journalled ahead together when there are several), and a line for each change that
// cannot be put back, saying why.
#pragma once

namespace taltu {

struct CommandContext;

int RunBatchRevert(CommandContext& context);

}  // namespace taltu
