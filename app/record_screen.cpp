/*
 * Paints the record window and one user's values in it. DrawMainScreen lays down what stays the
 * same for each user: labels, box and help line. ShowRecord then wipes only the value areas and
 * writes session.user into them, so moving to another user needs no redraw of the labels, but
 * DrawMainScreen has to come first. Colours are console state that carries over from one function
 * to the next. ShowRecord ends inside the time-bank editor, and the key that ended the editor goes
 * back to the caller.
 */
#include "app/record_screen.h"

#include <iterator>
#include <string>
#include <string_view>

#include "app/look.h"
#include "app/status_row.h"
#include "app/time_bank_editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "screen/kept_region.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/user_loading.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

// A label's index plus one is its screen row, and ShowRecord gives the same rows as plain numbers.
// "Security" has index 5, so its value is written to row 6. Reordering either table means changing
// the rows there too.
constexpr std::string_view kLeftLabels[] = {
    "Name        : ", "City        : ", "B/D Phone   : ", "H/V Phone   : ",
    "Password    : ", "Security    : ", "Expert      : ", "Protocol    : ",
    "Page Len    : ", "Reg Ex Date : ", "Expired Sec : "};
constexpr std::string_view kRightLabels[] = {
    "Last DIR Listing : ", "Last Date On     : ", "Last Time On     : ",
    "Number Times On  : ", "Number Uploads   : ", "Number Downloads : ",
    "Daily Download   : ", "Total Upload     : ", "Total Download   : ",
    "Messages Read    : ", "Messages Left    : "};

constexpr std::string_view kHelpLine =
    "    ESC=Exit   PgDn=Next   PgUp=Prev   Alt-F=Find User  Alt-L=Locate Text";
static_assert(kHelpLine.size() == 73);

// DrawMainScreen walks both tables with one loop bounded by the left one, so a shorter right table
// would be read past its end.
static_assert(std::size(kLeftLabels) == std::size(kRightLabels));
// A label has to end exactly where its value column begins: a longer one would be overwritten by
// the value, a shorter one would leave a gap. Labels are 14 characters on the left and 19 on the
// right.
static_assert([] {
  for (std::string_view label : kLeftLabels) {
    if (label.size() != kLeftValueColumn - kLeftLabelColumn) return false;
  }
  for (std::string_view label : kRightLabels) {
    if (label.size() != kRightValueColumn - kRightLabelColumn) return false;
  }
  return true;
}());

// Box-drawing characters of the Taltu box.
constexpr char kBoxTopLeft = '\xDA', kBoxTopRight = '\xBF', kBoxBottomLeft = '\xC0',
               kBoxBottomRight = '\xD9', kBoxHorizontal = '\xC4', kBoxVertical = '\xB3';
// The width between the two vertical edges.
constexpr std::size_t kBoxInside = kTaltuBoxWidth - 2;

// On the top edge the title stands in brackets, 10 lines after the corner.
constexpr std::string_view kBoxTitle = " Taltu Information ";
// Counted from the corner at offset 0: ten lines at 1 to 10, the opening bracket at 11, the title
// from 12. The title is 19 characters long, so the closing bracket stands at 31.
constexpr std::size_t kBoxTitleOffset = 12;
constexpr std::size_t kBoxTitleEnd = kBoxTitleOffset + kBoxTitle.size();
constexpr std::string_view kDateLine = "  Last Date in Taltu      :             ";
constexpr std::string_view kBalanceLine = "  Taltu Time Bank Balance :        Min. ";
// Both lines are written between two vertical edges, so any other length would push the right edge
// out of line with the corners.
static_assert(kDateLine.size() == kBoxInside && kBalanceLine.size() == kBoxInside);

std::string Line(char c, std::size_t n) { return std::string(n, c); }

// Offsets count from the box's top left corner, which is offset 0 both across and down.
std::uint8_t BoxColumn(std::size_t offset) {
  return static_cast<std::uint8_t>(kTaltuBoxCorner.column + offset);
}
std::uint8_t BoxRow(int offset) { return static_cast<std::uint8_t>(kTaltuBoxCorner.row + offset); }

// The top edge is written in three pieces because the title has a colour of its own. Light cyan on
// blue is still set on return, so the caller has to choose its colours again.
void DrawTaltuBox() {
  ConSetFore(kLightCyan);
  ConSetBack(kBlue);
  WriteAt(kBoxTopLeft + Line(kBoxHorizontal, kBoxTitleOffset - 2) + "(", BoxColumn(0), BoxRow(0));
  ConSetFore(kYellow);
  WriteAt(kBoxTitle, BoxColumn(kBoxTitleOffset), BoxRow(0));
  ConSetFore(kLightCyan);
  // The two taken off are the closing bracket and the corner. With the box 42 wide that leaves 42
  // - 31 - 2 = 9 lines, and the corner falls on offset 41, the last one.
  WriteAt(")" + Line(kBoxHorizontal, kTaltuBoxWidth - kBoxTitleEnd - 2) + kBoxTopRight,
          BoxColumn(kBoxTitleEnd), BoxRow(0));
  const std::string empty = kBoxVertical + Line(' ', kBoxInside) + kBoxVertical;
  WriteAt(empty, BoxColumn(0), BoxRow(1));
  // This row and the balance row come from the field constants, so the text stays with its value.
  // The empty rows are counted from the corner instead, and have to be moved by hand if a field
  // moves.
  WriteAt(kBoxVertical + std::string(kDateLine) + kBoxVertical, BoxColumn(0), kLastVisitDateField.row);
  WriteAt(empty, BoxColumn(0), BoxRow(3));
  WriteAt(kBoxVertical + std::string(kBalanceLine) + kBoxVertical, BoxColumn(0), kBalanceField.row);
  WriteAt(empty, BoxColumn(0), BoxRow(5));
  WriteAt(kBoxBottomLeft + Line(kBoxHorizontal, kBoxInside) + kBoxBottomRight, BoxColumn(0),
          kTaltuBoxBottomRow);
}

// What TrimBoth returns lives only to the end of the statement, so its view has to be used up
// within this call.
template <std::size_t N>
void WriteTrimmed(const FixedText<N>& field, std::uint8_t column, std::uint8_t row) {
  WriteAt(TrimBoth(TextView(field)).View(), column, row);
}

template <std::size_t N>
void WriteDate(const FixedText<N>& field, std::uint8_t column, std::uint8_t row) {
  WriteAt(FormatYymmdd(TrimBoth(TextView(field)).View()).View(), column, row);
}

}  // namespace

void DrawMainScreen() {
  OpenWindow(kRecordWindow);
  ConSetBack(kBlack);
  ConSetFore(kLightCyan);
  // Rows count from 1 and the tables from 0: row 1 takes "Name", row 11 "Expired Sec".
  for (std::uint8_t row = 1; row <= std::size(kLeftLabels); ++row) {
    WriteAt(kLeftLabels[row - 1], kLeftLabelColumn, row);
    WriteAt(kRightLabels[row - 1], kRightLabelColumn, row);
  }
  WriteAt("Comment 1   : ", kLeftLabelColumn, kComment1Row);
  WriteAt("Comment 2   : ", kLeftLabelColumn, kComment2Row);
  DrawTaltuBox();
  ConSetBack(kBlack);
  DrawHelpLine();
}

void DrawHelpLine() {
  ConSetFore(kBlack);
  ConSetBack(kBrown);
  {
    // The inner block ends the life of kept before the cursor is placed, so that the start
    // position is not counted within the area set for clearing.
    const KeptRegion kept;
    ConSetRegion(kHelpLineArea.x1, kHelpLineArea.y1, kHelpLineArea.x2, kHelpLineArea.y2);
    ConClearRegion();
  }
  ConMoveTo(kHelpLineStart.column, kHelpLineStart.row);
  ConWrite(kHelpLine);
}

// The values are written without padding to the full field, so the tail of a longer name would
// stay behind a shorter one if the areas were not cleared first. Leaves white on black set, and
// ShowRecord relies on that black background.
void ClearValueAreas() {
  ConSetFore(kWhite);
  ConSetBack(kBlack);
  const KeptRegion kept;
  for (const ScreenArea& area : kValueAreas) {
    ConSetRegion(area.x1, area.y1, area.x2, area.y2);
    ConClearRegion();
  }
}

KeyCode ShowRecord(Session& session) {
  ClearValueAreas();
  ConSetFore(kWhite);
  const UserRecord& user = session.user.record;
  // Each value on the row of its label.
  constexpr std::uint8_t left = kLeftValueColumn;
  constexpr std::uint8_t right = kRightValueColumn;
  constexpr std::uint8_t shortNumber = kLeftNumberWidth;
  constexpr std::uint8_t number = kRightNumberWidth;
  WriteTrimmed(user.UserName, left, 1);
  WriteTrimmed(user.City, left, 2);
  WriteTrimmed(user.BusDataPhone, left, 3);
  WriteTrimmed(user.HomeVoicePhone, left, 4);
  // The operator sees whether a password is set, never the password.
  WriteAt(RepeatChar('*', static_cast<std::uint8_t>(TrimBoth(TextView(user.Password)).Length())).View(), left, 5);
  WriteIntAt(user.SecurityLevel, shortNumber, left, 6);
  WriteYesNoAt(IsYesFlag(user.ExpertMode), left, 7);
  // Protocol is a single character with no terminator, hence the explicit length of 1.
  WriteAt(std::string_view(&user.Protocol, 1), left, 8);
  WriteIntAt(user.PageLength, shortNumber, left, 9);
  WriteDate(user.RegExpireDate, left, 10);
  WriteIntAt(user.ExpiredSecurity, shortNumber, left, 11);
  WriteTrimmed(user.Comment1, left, kComment1Row);
  WriteTrimmed(user.Comment2, left, kComment2Row);

  WriteDate(user.LastDirListDate, right, 1);
  WriteDate(user.LastDateOn, right, 2);
  WriteTrimmed(user.LastTimeOn, right, 3);
  WriteIntAt(user.TimesOn, number, right, 4);
  WriteIntAt(user.UploadCount, number, right, 5);
  WriteIntAt(user.DownloadCount, number, right, 6);
  // Ten digits at most, which the value area holds.
  WriteWideAt(BasicDoubleToTotal(user.DailyDownload), number, right, 7);
  WriteWideAt(BasicDoubleToTotal(user.TotalUpload), number, right, 8);
  WriteWideAt(BasicDoubleToTotal(user.TotalDownload), number, right, 9);
  WriteLongAt(session.user.head.MessagesRead, number, right, 10);
  WriteLongAt(session.user.head.MessagesLeft, number, right, 11);

  ConSetFore(kYellow);
  const std::string counter =
      "Record " + std::to_string(session.currentUser) + " of " + std::to_string(RecordCount(session.board.users));
  // Right-aligned, so that the last digit stands on kCounterEndColumn: "Record 7 of 120" has 15
  // characters and starts 14 columns before it.
  WriteAt(counter, static_cast<std::uint8_t>(kCounterEndColumn + 1 - counter.size()), kCounterRow);
  PaintStatusRow(session);
  // Comes last because the editor waits for keys: everything else has to be on the screen by then.
  return EditTimeBank(session);
}

}  // namespace taltu
