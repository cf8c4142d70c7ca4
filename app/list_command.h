// --list: one row per user, in record order, as a text table, CSV or JSON lines.
#pragma once

namespace taltu {

class OutputStream;

int RunListCommand(OutputStream& out);

}  // namespace taltu
