/*
 * Chooses the one note the status row shows and paints it. The note of a write hides the name
 * warning, which in turn hides the read-only note.
 */
#include "app/status_row.h"

#include <string>
#include <string_view>

#include "app/look.h"
#include "app/name_warning.h"
#include "platform/console.h"
#include "screen/kept_region.h"
#include "screen/write_at.h"

namespace taltu {

namespace {

void PaintNote(std::string_view note, std::uint8_t attribute) {
  const KeptRegion kept;
  const std::uint8_t before = ConAttr;
  // The whole row is cleared in the record window's colours first, so nothing of a longer earlier
  // note remains and only the new text carries the note's attribute.
  ConAttr = kRecordWindow.attribute;
  ConSetRegion(kHelpLineArea.x1, kNameWarningRow, kHelpLineArea.x2, kNameWarningRow);
  ConClearRegion();
  ConAttr = attribute;
  WriteAt(" " + std::string(note) + " ", kNameWarningText.column, kNameWarningText.row);
  ConAttr = before;
}

}  // namespace

void PaintStatusRow(const Session& session) {
  if (!session.writtenNote.empty()) {
    PaintNote(session.writtenNote, kWrittenNoteAttribute);
    return;
  }
  if (PaintNameWarning(session.user)) return;
  if (session.options.readOnly) PaintNote("Read-only: changes are refused", kReadOnlyNoteAttribute);
}

}  // namespace taltu
