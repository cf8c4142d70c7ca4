#include "app/time_bank_editor.h"

#include <string>

#include "app/app_frames.h"
#include "app/entry.h"
#include "platform/console.h"
#include "platform/text.h"
#include "screen/number_field.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/day_number.h"
#include "userbase/inf_file.h"

namespace taltu {

namespace {

// Asks whether to write the changed balance and, on an answer beginning with Y, stores
// and writes it while the window still stands.
void ConfirmWrite(std::int16_t balance) {
  OpenWindow(16, 5, 65, 11, 78, true, kSingleFrame, 79, " Confirm ", 79);
  WriteAt("The information for this record has changed!", 3, 2);
  WriteAt("Write new record to disk?   (Y/N)", 8, 4);
  ConSetFore(15);
  ConSetBack(0);
  BoundedString answer(1, " ");
  TextField field;
  field.Init(34, 4, 1, FieldYesNo, answer);
  const KeyCode key = field.Edit();
  if (key != KeyEsc && !answer.Empty() && (answer[0] == 'Y' || answer[0] == 'y')) {
    const std::int16_t stored = LoadedTimeBank.BalanceMinutes;
    LoadedTimeBank.BalanceMinutes = balance;
    // A user without a USERS.INF record has no slice to write: the change is refused
    // with the tone rather than reported as done.
    if (!SaveTimeBank()) {
      LoadedTimeBank.BalanceMinutes = stored;
      ErrorTone();
    }
  }
  field.Done();
  CloseWindow();
}

}  // namespace

KeyCode EditTimeBank() {
  ConSetFore(15);
  ConSetBack(1);
  const DayNumberTexts date = DayNumberToText(LoadedTimeBank.LastVisitDay);
  WriteAt(date.MonthText.Str() + "-" + date.DayText.Str() + "-" + date.YearText.Str(), 48, 17);
  KeyCode key;
  do {
    std::int16_t balance = LoadedTimeBank.BalanceMinutes;
    ConSetFore(15);
    ConSetBack(0);
    WordField field;
    field.Init(48, 19, -32768, 32767, balance);
    key = field.Edit();
    field.Done();
    if (balance != LoadedTimeBank.BalanceMinutes) ConfirmWrite(balance);
  } while (key == KeyEnter);
  return key;
}

}  // namespace taltu
