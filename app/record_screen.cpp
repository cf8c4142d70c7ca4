#include "app/record_screen.h"

#include <string>
#include <string_view>

#include "app/app_frames.h"
#include "app/startup.h"
#include "app/time_bank_editor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/board.h"
#include "userbase/inf_file.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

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

struct Rect {
  std::uint8_t x1, y1, x2, y2;
};
// Screen coordinates of the areas that hold values: left, right, bottom.
constexpr Rect kValueAreas[] = {{18, 2, 45, 12}, {65, 2, 79, 12}, {18, 13, 79, 14}};

// Box-drawing characters of the Taltu box.
constexpr char kBoxTopLeft = '\xDA', kBoxTopRight = '\xBF', kBoxBottomLeft = '\xC0',
               kBoxBottomRight = '\xD9', kBoxHorizontal = '\xC4', kBoxVertical = '\xB3';

std::string Line(char c, std::size_t n) { return std::string(n, c); }

void DrawTaltuBox() {
  ConSetFore(11);
  ConSetBack(1);
  WriteAt(kBoxTopLeft + Line(kBoxHorizontal, 10) + "(", 19, 15);
  ConSetFore(14);
  WriteAt(" Taltu Information ", 31, 15);
  ConSetFore(11);
  WriteAt(")" + Line(kBoxHorizontal, 9) + kBoxTopRight, 50, 15);
  const std::string empty = kBoxVertical + Line(' ', 40) + kBoxVertical;
  WriteAt(empty, 19, 16);
  WriteAt(kBoxVertical + std::string("  Last Date in Taltu      :             ") + kBoxVertical, 19, 17);
  WriteAt(empty, 19, 18);
  WriteAt(kBoxVertical + std::string("  Taltu Time Bank Balance :        Min. ") + kBoxVertical, 19, 19);
  WriteAt(empty, 19, 20);
  WriteAt(kBoxBottomLeft + Line(kBoxHorizontal, 40) + kBoxBottomRight, 19, 21);
}

// The region corners as ConSetRegion takes them back.
void SetRegionFrom(std::uint16_t min, std::uint16_t max) {
  ConSetRegion(static_cast<std::uint8_t>((min & 0xFF) + 1), static_cast<std::uint8_t>((min >> 8) + 1),
               static_cast<std::uint8_t>((max & 0xFF) + 1), static_cast<std::uint8_t>((max >> 8) + 1));
}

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
  OpenWindow(1, 1, 80, 25, 11, false, kDoubleFrame, 1, " Taltu Time Bank Audit Utility ", 10);
  ConSetBack(0);
  ConSetFore(11);
  for (std::uint8_t row = 1; row <= 11; ++row) {
    WriteAt(kLeftLabels[row - 1], 3, row);
    WriteAt(kRightLabels[row - 1], 45, row);
  }
  WriteAt("Comment 1   : ", 3, 12);
  WriteAt("Comment 2   : ", 3, 13);
  DrawTaltuBox();
  ConSetBack(0);
  DrawHelpLine();
}

void DrawHelpLine() {
  ConSetFore(0);
  ConSetBack(6);
  const std::uint16_t min = ConRegionMin;
  const std::uint16_t max = ConRegionMax;
  ConSetRegion(2, 24, 79, 24);
  ConClearRegion();
  SetRegionFrom(min, max);
  ConMoveTo(1, 23);
  ConWrite(kHelpLine);
}

void ClearValueAreas() {
  ConSetFore(15);
  ConSetBack(0);
  const std::uint16_t min = ConRegionMin;
  const std::uint16_t max = ConRegionMax;
  for (const Rect& area : kValueAreas) {
    ConSetRegion(area.x1, area.y1, area.x2, area.y2);
    ConClearRegion();
  }
  SetRegionFrom(min, max);
}

KeyCode ShowRecord() {
  ClearValueAreas();
  ConSetFore(15);
  const UserRecord& user = LoadedUser;
  WriteTrimmed(user.UserName, 17, 1);
  WriteTrimmed(user.City, 17, 2);
  WriteTrimmed(user.BusDataPhone, 17, 3);
  WriteTrimmed(user.HomeVoicePhone, 17, 4);
  // The operator sees whether a password is set, never the password.
  WriteAt(RepeatChar('*', static_cast<std::uint8_t>(TrimBoth(TextView(user.Password)).Length())).View(), 17, 5);
  WriteIntAt(user.SecurityLevel, 3, 17, 6);
  WriteYesNoAt(IsYesFlag(user.ExpertMode), 17, 7);
  WriteAt(std::string_view(&user.Protocol, 1), 17, 8);
  WriteIntAt(user.PageLength, 3, 17, 9);
  WriteDate(user.RegExpireDate, 17, 10);
  WriteIntAt(user.ExpiredSecurity, 3, 17, 11);
  WriteTrimmed(user.Comment1, 17, 12);
  WriteTrimmed(user.Comment2, 17, 13);

  WriteDate(user.LastDirListDate, 64, 1);
  WriteDate(user.LastDateOn, 64, 2);
  WriteTrimmed(user.LastTimeOn, 64, 3);
  WriteIntAt(user.TimesOn, 8, 64, 4);
  WriteIntAt(user.UploadCount, 8, 64, 5);
  WriteIntAt(user.DownloadCount, 8, 64, 6);
  // Ten digits at most, which the value area holds.
  WriteWideAt(BasicDoubleToTotal(user.DailyDownload), 8, 64, 7);
  WriteWideAt(BasicDoubleToTotal(user.TotalUpload), 8, 64, 8);
  WriteWideAt(BasicDoubleToTotal(user.TotalDownload), 8, 64, 9);
  WriteLongAt(LoadedInfHead.MessagesRead, 8, 64, 10);
  WriteLongAt(LoadedInfHead.MessagesLeft, 8, 64, 11);

  ConSetFore(14);
  const std::string counter =
      "Record " + std::to_string(CurrentUser) + " of " + std::to_string(RecordCount(UsersFile));
  WriteAt(counter, static_cast<std::uint8_t>(72 - counter.size()), 13);
  return EditTimeBank();
}

}  // namespace taltu
