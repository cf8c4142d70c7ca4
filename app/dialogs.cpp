#include "app/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_loop.h"
#include "app/look.h"
#include "app/search_again.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/text.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/name_index.h"
#include "userbase/user_record.h"
#include "userbase/users_scan.h"

namespace taltu {

namespace {

void ShowNotFound(const BoundedString& input) {
  ErrorTone();
  ConClearRegion();
  // Centred in the region.
  const std::string line = input.Str() + " not found!";
  WriteAt(line, static_cast<std::uint8_t>((kSearchDialogWindow.InsideWidth() - static_cast<int>(line.size())) / 2 + 1), 2);
  WriteAt("Try again or press ESC to abort", 10, 4);
}

// The frame both dialogs share: asks until search finds something or Esc. With repeat,
// that text is searched first, as if typed: the window is seen only when it fails.
// A hint stands centred on the row below the prompt.
struct SearchPrompt {
  std::string_view text;
  WindowPlace place;
  std::string_view hint;
};

bool RunSearchDialog(const WindowLook& window, const SearchPrompt& prompt,
                     const std::function<bool(const BoundedString&)>& search,
                     const BoundedString* repeat = nullptr) {
  const ScopedWindow dialog = ShowWindow(window);
  WriteAt(prompt.text, prompt.place.column, prompt.place.row);
  if (!prompt.hint.empty()) {
    WriteAt(prompt.hint,
            static_cast<std::uint8_t>((window.InsideWidth() - static_cast<int>(prompt.hint.size())) / 2 + 1),
            static_cast<std::uint8_t>(prompt.place.row + 1));
  }
  bool found = false;
  KeyCode key;
  do {
    BoundedString input(kSearchFieldWidth);
    found = false;
    if (repeat != nullptr) {
      input = repeat->View();
      key = KeyEnter;
      repeat = nullptr;
    } else {
      TextField field;
      field.Init(kSearchField.column, kSearchField.row, kSearchFieldWidth, FieldUpper, input);
      ConSetFore(kWhite);
      ConSetBack(kBlack);
      key = field.Edit();
      // Back to the window's colours; the field keeps its look on the screen.
      ConSetFore(kYellow);
      ConSetBack(kCyan);
      field.Done();
    }
    if (key != KeyEsc && !input.Empty()) {
      found = search(input);
      if (!found) ShowNotFound(input);
    }
  } while (!found && key != KeyEsc);
  return found;
}

// "#" and digits: a USERS record number rather than a name.
std::optional<std::uint32_t> RecordNumberInput(std::string_view text) {
  if (text.size() < 2 || text[0] != '#') return std::nullopt;
  std::uint32_t number = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    // Anything past the 16-bit record numbers is out of range however large.
    number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(c - '0'), 1000000);
  }
  return number;
}

// From index entry firstEntry on; "#N" is record N.
bool FindName(Session& session, const BoundedString& input, std::size_t firstEntry) {
  if (auto number = RecordNumberInput(input.View())) {
    if (*number < 1 || *number > 0xFFFF || static_cast<std::int32_t>(*number) > RecordCount(session.board.users)) {
      return false;
    }
    session.currentUser = static_cast<std::uint16_t>(*number);
    return true;
  }
  if (auto match = LookupIndexedNameFrom(session.board.paths.indexPrefix.View(), input.View(), firstEntry)) {
    session.currentUser = match->UserNumber;
    RememberFind(session, input.View(), match->Entry);
    return true;
  }
  return false;
}

// The users after the one numbered after, to the end of USERS, with NextUser's bound
// and tone at the end. Only USERS fields are searched, straight from the records' bytes
// (userbase/users_scan); the user stopped at is decoded as NextUser would have left it,
// and the caller shows the found user after loading it whole again.
bool LocateAfter(Session& session, const BoundedString& input, std::uint16_t after) {
  TextScanStop stop = ScanUsersForText(session.board, SearchOfUsersFields(input.View()), after);
  if (stop.user) session.user = std::move(*stop.user);
  if (!stop.found) {
    ErrorTone();
    return false;
  }
  session.currentUser = stop.number;
  RememberLocate(session, input.View());
  return true;
}

constexpr SearchPrompt kFindPrompt{" Enter user name to be located (FIRST LAST)  ", kFindPromptPlace,
                                   "or #N for USERS record N"};
constexpr SearchPrompt kLocatePrompt{" Enter text to search for  ", kLocatePromptPlace, ""};

}  // namespace

bool FindUserDialog(Session& session) {
  return RunSearchDialog(kFindUserWindow, kFindPrompt,
                         [&](const BoundedString& input) { return FindName(session, input, 0); });
}

bool LocateTextDialog(Session& session) {
  return RunSearchDialog(kLocateTextWindow, kLocatePrompt,
                         [&](const BoundedString& input) { return LocateAfter(session, input, 0); });
}

bool FindUserAgain(Session& session, std::string_view text, std::size_t afterEntry) {
  const BoundedString repeat(kSearchFieldWidth, text);
  bool first = true;
  return RunSearchDialog(
      kFindUserWindow, kFindPrompt,
      [&](const BoundedString& input) {
        const std::size_t from = first ? afterEntry + 1 : 0;
        first = false;
        return FindName(session, input, from);
      },
      &repeat);
}

bool LocateTextAgain(Session& session, std::string_view text) {
  const BoundedString repeat(kSearchFieldWidth, text);
  const std::uint16_t after = session.currentUser;
  bool first = true;
  return RunSearchDialog(
      kLocateTextWindow, kLocatePrompt,
      [&](const BoundedString& input) {
        const std::uint16_t from = first ? after : 0;
        first = false;
        return LocateAfter(session, input, from);
      },
      &repeat);
}

}  // namespace taltu
