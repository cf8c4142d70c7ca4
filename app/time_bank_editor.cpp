#include "app/time_bank_editor.h"

#include <limits>
#include <string>

#include "app/look.h"
#include "app/save_report.h"
#include "app/status_row.h"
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

// "45 -> 150 Min."
std::string BalanceChange(std::int16_t before, std::int16_t after) {
  return std::to_string(before) + " -> " + std::to_string(after) + " Min.";
}

// Asks whether to write the changed balance and, on an answer beginning with Y, saves
// it while the window still stands; a save that did not happen is reported in the
// window's place. True when the user must be shown afresh.
bool ConfirmWrite(Session& session, std::int16_t balance) {
  SaveOutcome outcome;
  bool confirmed = false;
  {
    const ScopedWindow confirm = ShowWindow(kConfirmWindow);
    WriteAt("The information for this record has changed!", 3, 2);
    const std::string change = "Balance: " + BalanceChange(session.user.bank.BalanceMinutes, balance);
    WriteAt(change, static_cast<std::uint8_t>((kConfirmWindow.InsideWidth() - static_cast<int>(change.size())) / 2 + 1),
            kConfirmBalanceRow);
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
      if (outcome.result == SaveResult::Written) {
        session.writtenNote = "Written: " + BalanceChange(session.user.bank.BalanceMinutes, balance);
        session.user.bank.BalanceMinutes = balance;
      }
    }
    field.Done();
  }
  if (!session.writtenNote.empty()) PaintStatusRow(session);
  return confirmed && ReportUnwrittenSave(session, outcome);
}

// The balance field, which ends the note of a write with the first key it reads.
class BalanceField : public WordField {
 public:
  explicit BalanceField(Session& session) : session_(session) {}
  KeyCode GetKey() override {
    const KeyCode key = WordField::GetKey();
    if (!session_.writtenNote.empty()) {
      session_.writtenNote.clear();
      PaintStatusRow(session_);
    }
    return key;
  }

 private:
  Session& session_;
};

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
    BalanceField field(session);
    // Every 16-bit balance is allowed, negative ones too.
    field.Init(kBalanceField.column, kBalanceField.row, std::numeric_limits<std::int16_t>::min(),
               std::numeric_limits<std::int16_t>::max(), balance);
    // Command keys of the record screen: search again, the first and the last user.
    field.ExtraExitKeys = {KeyF3, KeyCtrlHome, KeyCtrlEnd};
    key = field.Edit();
    field.Done();
    if (balance != session.user.bank.BalanceMinutes && ConfirmWrite(session, balance)) return KeyShowAgain;
  } while (key == KeyEnter);
  return key;
}

}  // namespace taltu
