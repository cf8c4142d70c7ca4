#include "app/time_bank_editor.h"

#include <limits>
#include <string>

#include "app/look.h"
#include "app/save_report.h"
#include "platform/console.h"
#include "platform/text.h"
#include "screen/number_field.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/day_number.h"
#include "userbase/user_loading.h"
#include "userbase/safe_save.h"

namespace taltu {

namespace {

// Asks whether to write the changed balance and, on an answer beginning with Y, saves
// it while the window still stands; a save that did not happen is reported in the
// window's place. True when the user must be shown afresh.
bool ConfirmWrite(Session& session, std::int16_t balance) {
  SaveOutcome outcome;
  bool confirmed = false;
  {
    const ScopedWindow confirm = ShowWindow(kConfirmWindow);
    WriteAt("The information for this record has changed!", 3, 2);
    WriteAt("Write new record to disk?   (Y/N)", 8, 4);
    ConSetFore(kWhite);
    ConSetBack(kBlack);
    BoundedString answer(kConfirmAnswerWidth, " ");
    TextField field;
    field.Init(kConfirmAnswerField.column, kConfirmAnswerField.row, kConfirmAnswerWidth,
               FieldYesNo, answer);
    const KeyCode key = field.Edit();
    confirmed = key != KeyEsc && !answer.Empty() && (answer[0] == 'Y' || answer[0] == 'y');
    if (confirmed) {
      outcome = SafeSave(session.board, RequestFor(session.board, session.user, balance, "screen"),
                         session.saveSettings);
      if (outcome.result == SaveResult::Written) session.user.bank.BalanceMinutes = balance;
    }
    field.Done();
  }
  return confirmed && ReportUnwrittenSave(session, outcome);
}

}  // namespace

KeyCode EditTimeBank(Session& session) {
  ConSetFore(kWhite);
  ConSetBack(kBlue);
  WriteAt(DayNumberDate(session.user.bank.LastVisitDay), kLastVisitDateField.column, kLastVisitDateField.row);
  KeyCode key;
  do {
    std::int16_t balance = session.user.bank.BalanceMinutes;
    ConSetFore(kWhite);
    ConSetBack(kBlack);
    WordField field;
    // Every 16-bit balance is allowed, negative ones too.
    field.Init(kBalanceField.column, kBalanceField.row, std::numeric_limits<std::int16_t>::min(),
               std::numeric_limits<std::int16_t>::max(), balance);
    field.ExtraExitKey = KeyF3;  // search again, a command key of the record screen
    key = field.Edit();
    field.Done();
    if (balance != session.user.bank.BalanceMinutes && ConfirmWrite(session, balance)) return KeyShowAgain;
  } while (key == KeyEnter);
  return key;
}

}  // namespace taltu
