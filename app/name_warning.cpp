/*
 * Repaints one row for the loaded user: blanks it in the record window's colours, then writes the
 * warning over it if the names differ.
 */
#include "app/name_warning.h"

#include <string>

#include "app/look.h"
#include "platform/console.h"
#include "screen/kept_region.h"
#include "screen/write_at.h"
#include "userbase/name_check.h"

namespace taltu {

namespace {

constexpr std::size_t kInsideWidth = kRecordWindow.InsideWidth();
static_assert(kInsideWidth == 78);

}  // namespace

bool PaintNameWarning(const LoadedUser& user) {
  const KeptRegion kept;
  const std::uint8_t attribute = ConAttr;
  ConAttr = kRecordWindow.attribute;
  ConSetRegion(kHelpLineArea.x1, kNameWarningRow, kHelpLineArea.x2, kNameWarningRow);
  // Clearing comes before the test, so a warning left from another user goes even when this one
  // has none.
  ConClearRegion();
  // Without an INF record the name comparison is skipped and the row stays blank.
  const bool warned = user.HasInfRecord() && !InfNameMatches(user.head.InfUserName, user.record.UserName);
  if (warned) {
    ConSetFore(kYellow);
    ConSetBack(kRed);
    std::string text = " USERS.INF record " + std::to_string(user.record.InfRecordNumber) +
                       " belongs to " + std::string(StoredName(TextView(user.head.InfUserName))) + " ";
    // At most 78 - 2 = 76 characters, filling columns 2 to 77 of the row.
    if (text.size() > kInsideWidth - kNameWarningText.column) text.resize(kInsideWidth - kNameWarningText.column);
    WriteAt(text, kNameWarningText.column, kNameWarningText.row);
  }
  ConAttr = attribute;
  return warned;
}

}  // namespace taltu
