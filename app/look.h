// How the program looks: the PC's colours, each window's place, colours, frame and
// title, and where things stand on the record screen and in the dialogs. Positions
// inside a window are relative to its region (column 1, row 1 is the first cell inside
// the frame); areas given in screen coordinates say so.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "screen/windows.h"
#include "userbase/name_index.h"

namespace taltu {

// ---- Colours ----

// The PC's sixteen text colours; a background takes one of the first eight.
enum PcColour : std::uint8_t {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGray,
  kDarkGray, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

// The attribute byte of fore on back, as ConSetFore and ConSetBack build it.
constexpr std::uint8_t Attr(PcColour fore, PcColour back) {
  return static_cast<std::uint8_t>(((back & 0x07) << 4) | fore);
}
static_assert(Attr(kBlue, kBlack) == 1 && Attr(kLightGreen, kBlack) == 10 &&
              Attr(kLightCyan, kBlack) == 11 && Attr(kYellow, kBlack) == 14 &&
              Attr(kWhite, kBlack) == 15 && Attr(kLightCyan, kBlue) == 27 &&
              Attr(kYellow, kBlue) == 30 && Attr(kWhite, kBlue) == 31 &&
              Attr(kBlack, kBrown) == 96);

// ---- Frames ----

// Corners, top, bottom, left, right, title brackets, three carried characters.
inline constexpr std::string_view kDoubleFrame = "\xC9\xBB\xC8\xBC\xCD\xCD\xBA\xBA()\xC7\xC4\xB6";
inline constexpr std::string_view kSingleFrame = "\xD5\xB8\xD4\xBE\xCD\xCD\xB3\xB3()\xC3\xC4\xB4";
static_assert(kDoubleFrame.size() == kFrameCapacity && kSingleFrame.size() == kFrameCapacity);

// ---- Windows ----

// Everything OpenWindow is told about a window. Corners are screen coordinates.
struct WindowLook {
  std::uint8_t x1, y1, x2, y2;
  std::uint8_t attribute;
  bool shadow;
  std::string_view frame;
  std::uint8_t frameAttribute;
  std::string_view title;
  std::uint8_t titleAttribute;

  // The same window under another title.
  constexpr WindowLook Titled(std::string_view other) const {
    WindowLook look = *this;
    look.title = other;
    return look;
  }
  // Size of the region inside the frame.
  constexpr int InsideWidth() const { return x2 - x1 - 1; }
  constexpr int InsideHeight() const { return y2 - y1 - 1; }
  // The screen column where a title of that length begins on the top edge.
  constexpr int TitleColumn(std::size_t length) const {
    return x1 + (x2 - x1 - static_cast<int>(length)) / 2 + 1;
  }
};

inline void OpenWindow(const WindowLook& look) {
  OpenWindow(look.x1, look.y1, look.x2, look.y2, look.attribute, look.shadow, look.frame,
             look.frameAttribute, look.title, look.titleAttribute);
}

// The window open for a scope.
inline ScopedWindow ShowWindow(const WindowLook& look) {
  return ScopedWindow(look.x1, look.y1, look.x2, look.y2, look.attribute, look.shadow,
                      look.frame, look.frameAttribute, look.title, look.titleAttribute);
}

// For the static_asserts below, which pin the numbers each window must keep.
constexpr bool Placed(const WindowLook& look, int x1, int y1, int x2, int y2) {
  return look.x1 == x1 && look.y1 == y1 && look.x2 == x2 && look.y2 == y2;
}
constexpr bool Coloured(const WindowLook& look, int attribute, int frame, int title) {
  return look.attribute == attribute && look.frameAttribute == frame &&
         look.titleAttribute == title;
}

// The record screen: the whole screen; its region is screen columns 2-79, rows 2-24.
inline constexpr WindowLook kRecordWindow{
    1, 1, kScreenColumns, kScreenRows, Attr(kLightCyan, kBlack), false,
    kDoubleFrame, Attr(kBlue, kBlack), " Taltu Time Bank Audit Utility ",
    Attr(kLightGreen, kBlack)};
static_assert(Placed(kRecordWindow, 1, 1, 80, 25) && Coloured(kRecordWindow, 11, 1, 10) &&
              !kRecordWindow.shadow && kRecordWindow.frame == kDoubleFrame &&
              kRecordWindow.title.size() == 31 && kRecordWindow.TitleColumn(31) == 26);

// The start-up banner; its title, the version between blanks, is given when it opens.
inline constexpr WindowLook kBannerWindow{
    16, 5, 64, 13, Attr(kWhite, kBlue), false,
    kSingleFrame, Attr(kLightGreen, kBlue), "", Attr(kLightGreen, kBlue)};
static_assert(Placed(kBannerWindow, 16, 5, 64, 13) && Coloured(kBannerWindow, 31, 26, 26) &&
              !kBannerWindow.shadow && kBannerWindow.frame == kSingleFrame &&
              kBannerWindow.TitleColumn(15) == 33);

// Find User and Locate Text share one window; only the title differs.
inline constexpr WindowLook kSearchDialogWindow{
    16, 4, 64, 12, Attr(kYellow, kCyan), true,
    kSingleFrame, Attr(kYellow, kCyan), "", Attr(kWhite, kCyan)};
inline constexpr WindowLook kFindUserWindow = kSearchDialogWindow.Titled(" Find User ");
inline constexpr WindowLook kLocateTextWindow = kSearchDialogWindow.Titled(" Locate Text ");
static_assert(Placed(kFindUserWindow, 16, 4, 64, 12) && Coloured(kFindUserWindow, 62, 62, 63) &&
              kFindUserWindow.shadow && kFindUserWindow.frame == kSingleFrame &&
              kFindUserWindow.InsideWidth() == 47 && kFindUserWindow.InsideHeight() == 7);
static_assert(Placed(kLocateTextWindow, 16, 4, 64, 12) &&
              Coloured(kLocateTextWindow, 62, 62, 63) && kLocateTextWindow.shadow &&
              kLocateTextWindow.frame == kSingleFrame);

// The notice for a feature that is not there (Alt-P).
inline constexpr WindowLook kNoticeWindow{
    18, 5, 62, 9, Attr(kWhite, kBrown), true,
    kSingleFrame, Attr(kWhite, kBrown), " Whoops! ", Attr(kYellow, kBrown)};
static_assert(Placed(kNoticeWindow, 18, 5, 62, 9) && Coloured(kNoticeWindow, 111, 111, 110) &&
              kNoticeWindow.shadow && kNoticeWindow.frame == kSingleFrame &&
              kNoticeWindow.TitleColumn(9) == 36);

// The question before a changed balance is written. Other windows about the write take
// its place, colours and frame under a title of their own: kConfirmWindow.Titled(...).
inline constexpr WindowLook kConfirmWindow{
    16, 5, 65, 11, Attr(kYellow, kRed), true,
    kSingleFrame, Attr(kWhite, kRed), " Confirm ", Attr(kWhite, kRed)};
static_assert(Placed(kConfirmWindow, 16, 5, 65, 11) && Coloured(kConfirmWindow, 78, 79, 79) &&
              kConfirmWindow.shadow && kConfirmWindow.frame == kSingleFrame &&
              kConfirmWindow.InsideWidth() == 48 && kConfirmWindow.InsideHeight() == 5);

// ---- Places ----

// A column and row inside a window's region.
struct WindowPlace {
  std::uint8_t column, row;
};
struct ScreenArea {
  std::uint8_t x1, y1, x2, y2;  // screen coordinates
};

// Record screen, in its region. Labels stand in two columns, each value right after its
// label; rows 1-11 hold both columns, rows 12 and 13 the two comments.
inline constexpr std::uint8_t kLeftLabelColumn = 3;
inline constexpr std::uint8_t kRightLabelColumn = 45;
inline constexpr std::uint8_t kLeftValueColumn = 17;
inline constexpr std::uint8_t kRightValueColumn = 64;
inline constexpr std::uint8_t kComment1Row = 12;
inline constexpr std::uint8_t kComment2Row = 13;
// Numbers stand right-aligned in these widths (wider ones push on to the right).
inline constexpr std::uint8_t kLeftNumberWidth = 3;
inline constexpr std::uint8_t kRightNumberWidth = 8;
static_assert(kLeftValueColumn - kLeftLabelColumn == 14 &&
              kRightValueColumn - kRightLabelColumn == 19);

// "Record n of m" ends in this column, on the row of the second comment.
inline constexpr std::uint8_t kCounterEndColumn = 71;
inline constexpr std::uint8_t kCounterRow = kComment2Row;
static_assert(kCounterEndColumn + 1 == 72 && kCounterRow == 13);

// What is blanked before each record: left values, right values, comments and counter.
inline constexpr ScreenArea kValueAreas[] = {{18, 2, 45, 12}, {65, 2, 79, 12}, {18, 13, 79, 14}};
static_assert(kValueAreas[0].x1 == kLeftValueColumn + 1 &&
              kValueAreas[1].x1 == kRightValueColumn + 1 &&
              kValueAreas[1].x2 == kScreenColumns - 1 && kValueAreas[2].y2 == kComment2Row + 1);

// The Taltu box: its top-left corner, width and last row; the date and the balance
// field inside it, two places after their labels' colons.
inline constexpr WindowPlace kTaltuBoxCorner{19, 15};
inline constexpr std::uint8_t kTaltuBoxWidth = 42;
inline constexpr std::uint8_t kTaltuBoxBottomRow = 21;
inline constexpr WindowPlace kLastVisitDateField{48, 17};
inline constexpr WindowPlace kBalanceField{48, 19};
static_assert(kTaltuBoxCorner.column + kTaltuBoxWidth - 1 == 60 &&
              kTaltuBoxBottomRow - kTaltuBoxCorner.row == 6 &&
              kLastVisitDateField.row == kTaltuBoxCorner.row + 2 &&
              kBalanceField.row == kTaltuBoxCorner.row + 4 &&
              kLastVisitDateField.column == kTaltuBoxCorner.column + 29 &&
              kBalanceField.column == kLastVisitDateField.column);

// The key-help line: the last row inside the frame, blanked whole (screen coordinates),
// and where its text starts (in the region).
inline constexpr ScreenArea kHelpLineArea{2, kScreenRows - 1, kScreenColumns - 1, kScreenRows - 1};
inline constexpr WindowPlace kHelpLineStart{1, kScreenRows - 2};
static_assert(kHelpLineArea.y1 == 24 && kHelpLineArea.x2 == 79 && kHelpLineStart.row == 23);

// Where each search dialog's prompt begins.
inline constexpr WindowPlace kFindPromptPlace{2, 2};
inline constexpr WindowPlace kLocatePromptPlace{12, 3};

// The input field of both search dialogs: a user name's width.
inline constexpr WindowPlace kSearchField{13, 6};
inline constexpr std::uint8_t kSearchFieldWidth = kIndexNameWidth;
static_assert(kSearchFieldWidth == 25 && kSearchField.column + kSearchFieldWidth - 1 <=
                                             kSearchDialogWindow.InsideWidth());

// The row of the confirmation between its two texts: the balance it would write, centred.
inline constexpr std::uint8_t kConfirmBalanceRow = 3;
static_assert(kConfirmWindow.y1 + kConfirmBalanceRow == 8);

// The answer field of the confirmation: one character, between the question and "(Y/N)".
inline constexpr WindowPlace kConfirmAnswerField{34, 4};
inline constexpr std::uint8_t kConfirmAnswerWidth = 1;

// The windows that say why a confirmed change was not written: up to three lines from
// this place on, with as many blanks after the longest as before it.
inline constexpr WindowPlace kRefusalText{3, 2};
inline constexpr std::size_t kRefusalLines = 3;
inline constexpr int kRefusalMargins = 2 * (kRefusalText.column - 1);
static_assert(kRefusalMargins == 4);

// The warning that the user's USERS.INF record names someone else: alone on the blank
// row above the key line (screen coordinates), its text from this place of that row.
inline constexpr std::uint8_t kNameWarningRow = kHelpLineArea.y1 - 1;
inline constexpr WindowPlace kNameWarningText{2, 1};
static_assert(kNameWarningRow == 23);

// The same row's other notes, from the same place: that the run is read-only, in the
// frame's colours, and the write just made, in the title's.
inline constexpr std::uint8_t kReadOnlyNoteAttribute = kRecordWindow.frameAttribute;
inline constexpr std::uint8_t kWrittenNoteAttribute = kRecordWindow.titleAttribute;
static_assert(kReadOnlyNoteAttribute == Attr(kBlue, kBlack) && kWrittenNoteAttribute == Attr(kLightGreen, kBlack));

}  // namespace taltu
