/*
 * Builds a journal line by plain appends, each key a literal and each text escaped by the
 * converter for its encoding: the name as code page 437, the others as host text.
 */
#include "userbase/journal_line.h"

#include "platform/json_string.h"

namespace taltu {

namespace {

// High half first, always two digits a byte: 0x3C gives "3C". BytesFromHex in the reader relies on
// that fixed length.
std::string Hex(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// The balances are worked out from the bytes rather than held in the entry, because the reader
// refuses a line where the two disagree.
std::int16_t BalanceOf(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  return DecodeTimeBankRecord(bytes).BalanceMinutes;
}

}  // namespace

std::string FormatJournalLine(const JournalEntry& e) {
  std::string line = "{";
  line += "\"time\":" + JsonStringFromHostText(e.time);
  line += ",\"operator\":" + JsonStringFromHostText(e.operatorName);
  line += ",\"users\":" + JsonStringFromHostText(e.usersPath);
  line += ",\"inf\":" + JsonStringFromHostText(e.infPath);
  line += ",\"user\":" + std::to_string(e.user);
  line += ",\"name\":" + JsonStringFromCp437(e.name);
  line += ",\"inf_record\":" + std::to_string(e.infRecord);
  line += ",\"offset\":" + std::to_string(e.offset);
  line += ",\"old\":\"" + Hex(e.oldBytes) + "\"";
  line += ",\"new\":\"" + Hex(e.newBytes) + "\"";
  line += ",\"old_balance\":" + std::to_string(BalanceOf(e.oldBytes));
  line += ",\"new_balance\":" + std::to_string(BalanceOf(e.newBytes));
  line += ",\"via\":" + JsonStringFromHostText(e.via);
  // From here on a zero or empty field leaves its key out altogether; the reader takes a missing
  // key as that default and refuses a "reverts" of 0.
  if (e.reverts != 0) line += ",\"reverts\":" + std::to_string(e.reverts);
  if (!e.id.empty()) line += ",\"change\":" + JsonStringFromHostText(e.id);
  if (!e.batch.empty()) line += ",\"batch\":" + JsonStringFromHostText(e.batch);
  if (!e.outcome.empty()) line += ",\"outcome\":" + JsonStringFromHostText(e.outcome);
  if (!e.reason.empty()) line += ",\"reason\":" + JsonStringFromHostText(e.reason);
  if (e.supersededBy) line += ",\"superseded_by\":\"" + Hex(*e.supersededBy) + "\"";
  line += "}\n";
  return line;
}

}  // namespace taltu
