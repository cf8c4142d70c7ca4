/*
 * Turns journal text back into entries by a quick path and a tolerant one. ParseJournal cuts the
 * text at newlines and offers each line to ScanJournalLine, which takes only the writer's exact
 * key order and strings without escapes. What that refuses goes to ParseJournalLine:
 * FlatObjectParser lists the keys and values in whatever order they stand, then Fields takes out
 * the expected ones with checks of type and range, and the first failure becomes the reason. The
 * ranges are checked on both paths, so a change to one here needs the same change in the scanner.
 */
#include "userbase/journal_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>
#include <optional>

#include "platform/cp437_utf8.h"
#include "userbase/journal_scan.h"

namespace taltu {

namespace {

// A value of the flat object the writer produces: a string (decoded to UTF-8) or a
// whole number.
struct JsonValue {
  bool isString = false;
  std::string text;
  // Holds the value only when isString and beyond64Bits are both false.
  std::int64_t number = 0;
  bool beyond64Bits = false;  // a whole number too large for any field
};

// The object's keys and values in the order written: a line has a dozen or so, so a
// look along them is quicker than any tree.
// Each key's hash beside it, so that the look compares a number, not the text, but for
// the key it finds.
struct Member {
  std::uint64_t hash = 0;
  std::string key;
  JsonValue value;
};
using FlatObject = std::vector<Member>;

// The 64-bit FNV-1a hash; unsigned arithmetic wraps by definition. The cast to an unsigned byte
// makes the result the same whether char is signed or not.
std::uint64_t KeyHash(std::string_view key) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (char c : key) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
  return hash;
}

// The text is compared after the hash, so two keys with the same hash are still told apart. The
// pointer leads into the vector and does not survive a push_back that moves its members.
JsonValue* FindKey(FlatObject& object, std::string_view key) {
  const std::uint64_t hash = KeyHash(key);
  for (Member& member : object) {
    if (member.hash == hash && member.key == key) return &member.value;
  }
  return nullptr;
}

// Reads one object without nesting, arrays, fractions, true, false or null. at_ is the only
// cursor, and a step that fails may leave it part way, so a failure ends the parse. The text is
// only viewed and must outlive the parser.
class FlatObjectParser {
 public:
  explicit FlatObjectParser(std::string_view text) : text_(text) {}

  // The keys and values; nothing, with why set, when the line is not such an object.
  std::optional<FlatObject> Parse() {
    FlatObject object;
    // The writer has 19 different keys at most, so a line of its own never makes the vector grow.
    object.reserve(20);
    SkipBlanks();
    if (!Take('{')) return Fail("not a JSON object");
    SkipBlanks();
    if (!Take('}')) {
      // A comma must be followed by another key: {"a":1,} fails on the missing string, not on the
      // brace.
      do {
        SkipBlanks();
        std::string key;
        // An empty why_ means there was no opening quote; String sets it for every failure after
        // that.
        if (!String(key)) return Fail(why_.empty() ? "a key that is not a string" : why_);
        SkipBlanks();
        if (!Take(':')) return Fail("no ':' after key \"" + key + "\"");
        SkipBlanks();
        JsonValue value;
        if (!Value(value)) return Fail(why_.empty() ? "key \"" + key + "\" has no string or whole number" : why_);
        // A repeated key is refused, since nothing tells which of the two values is meant.
        if (FindKey(object, key) != nullptr) return Fail("key \"" + key + "\" twice");
        // Braces evaluate their parts from left to right, so the hash is taken before the key is
        // moved away. With the members in another order it would be the hash of a moved-from
        // string.
        object.push_back(Member{KeyHash(key), std::move(key), std::move(value)});
        SkipBlanks();
      } while (Take(','));
      if (!Take('}')) return Fail("no '}' at the end of the object");
    }
    SkipBlanks();
    if (at_ != text_.size()) return Fail("text after the object");
    return object;
  }

  const std::string& Why() const { return why_; }

 private:
  // Returning nullopt lets Parse record the reason and leave in one statement.
  std::nullopt_t Fail(std::string why) {
    why_ = std::move(why);
    return std::nullopt;
  }
  bool Take(char ch) {
    if (at_ < text_.size() && text_[at_] == ch) {
      ++at_;
      return true;
    }
    return false;
  }
  // The newline is not among the blanks because ParseJournal has cut it off; the carriage return
  // is, so lines ending in CR LF still parse.
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }

  // Exactly four digits in either case, the first the highest: 00E9 gives 0xE9.
  bool Hex4(std::uint32_t& value) {
    if (at_ + 4 > text_.size()) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Called with the backslash already taken; appends the decoded bytes, or returns false and
  // leaves the reason to String.
  bool Escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"': case '\\': case '/': out += c; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t unit = 0;
    if (!Hex4(unit)) return false;
    char32_t ch = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {  // a surrogate pair
      std::uint32_t low = 0;
      if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      ch = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      // A byte that is not UTF-8, kept by the writer: the byte itself again.
      out += static_cast<char>(unit - 0xDC00);
      return true;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Left here are DC00 to DC7F and DD00 to DFFF: low halves without a high one, which stand
      // for no kept byte either.
      return false;
    }
    AppendUtf8(out, ch);
    return true;
  }

  // Appends the decoded text to out and leaves at_ after the closing quote. Bytes from 0x80 up are
  // copied as they are, without a check that they form UTF-8.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      // The run up to the next quote, escape or control, at once.
      std::size_t run = at_;
      while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' &&
             static_cast<unsigned char>(text_[run]) >= 0x20) {
        ++run;
      }
      out.append(text_.data() + at_, run - at_);
      at_ = run;
      if (at_ == text_.size()) break;
      const char c = text_[at_++];
      if (c == '"') return true;
      // Without the cast, a signed char would make every byte from 0x80 up negative and so a
      // control character.
      if (static_cast<unsigned char>(c) < 0x20) {
        why_ = "a control character inside a string";
        return false;
      }
      if (c == '\\') {
        if (!Escape(out)) {
          why_ = "a broken escape inside a string";
          return false;
        }
      } else {
        out += c;
      }
    }
    why_ = "a string that does not end";
    return false;
  }

  // Takes an optional minus and digits only. For 1.5 it takes the 1, and Parse then stops at the
  // point because neither a comma nor a brace follows.
  bool Value(JsonValue& value) {
    if (at_ < text_.size() && text_[at_] == '"') {
      value.isString = true;
      return String(value.text);
    }
    std::size_t end = at_;
    if (end < text_.size() && text_[end] == '-') ++end;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
    const auto [stop, ec] = std::from_chars(text_.data() + at_, text_.data() + end, value.number);
    // A number too large still counts as read, as from_chars goes past all its digits. The
    // complaint then comes from Fields::Number with the key's name, and only if that key is asked
    // for.
    value.beyond64Bits = ec == std::errc::result_out_of_range;
    // Refuses an empty run and a lone minus, for which from_chars reports an invalid argument.
    if ((ec != std::errc() && !value.beyond64Bits) || stop != text_.data() + end || end == at_) return false;
    at_ = end;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string why_;
};

// The length check comes first and keeps every pair inside the text. The test of end refuses a
// pair such as "4G", where from_chars reads the 4 and stops without an error.
bool BytesFromHex(std::string_view hex, std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  if (hex.size() != 2 * kTimeBankRecordSize) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
    if (ec != std::errc() || end != hex.data() + 2 * i + 2) return false;
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// Typed access to the parsed object, which must outlive it. Each getter returns false on failure
// and notes why, so calls can be chained with &&; Text empties the value it reads.
class Fields {
 public:
  explicit Fields(FlatObject& object) : object_(object) {}

  bool Text(const char* key, std::string& into) {
    JsonValue* value = Find(key);
    if (value == nullptr) return false;
    if (!value->isString) return Wrong(key, "a string");
    into = std::move(value->text);  // each key is read once
    return true;
  }
  // The range is checked in 64 bits before narrowing: an inf_record of 2147483648 is refused
  // instead of turning into a negative record. The default upper limit needs an Int whose maximum
  // fits in a signed 64-bit number.
  template <typename Int>
  bool Number(const char* key, Int& into, std::int64_t least,
              std::int64_t most = static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
    const JsonValue* value = Find(key);
    if (value == nullptr) return false;
    if (value->isString || value->beyond64Bits || value->number < least || value->number > most) {
      return Wrong(key, "a whole number in range");
    }
    into = static_cast<Int>(value->number);
    return true;
  }
  bool Bytes(const char* key, std::array<std::uint8_t, kTimeBankRecordSize>& into) {
    std::string hex;
    if (!Text(key, hex)) return false;
    return BytesFromHex(hex, into) || Wrong(key, "10 hexadecimal digits");
  }
  bool Has(const char* key) { return FindKey(object_, key) != nullptr; }
  // A key that may be missing: true when it is, or when it holds what read wants.
  template <typename Read>
  bool Optional(const char* key, Read read) {
    // A missing key leaves the entry's default in place; one that is present but wrong still fails
    // the line.
    return !Has(key) || read(key);
  }
  const std::string& Why() const { return why_; }
  // Keeps the first reason given, and returns false so that it can stand after || as the failing
  // end of a condition.
  bool Fail(std::string why) {
    if (why_.empty()) why_ = std::move(why);
    return false;
  }

 private:
  JsonValue* Find(const char* key) {
    JsonValue* found = FindKey(object_, key);
    if (found == nullptr) Fail(std::string("no key \"") + key + "\"");
    return found;
  }
  bool Wrong(const char* key, const char* wanted) {
    return Fail(std::string("key \"") + key + "\" is not " + wanted);
  }

  FlatObject& object_;
  std::string why_;
};

}  // namespace

std::variant<JournalEntry, std::string> ParseJournalLine(std::string_view line) {
  FlatObjectParser parser(line);
  auto object = parser.Parse();
  if (!object) return "not a journal entry (" + parser.Why() + ")";

  JournalEntry e;
  Fields f(*object);
  std::string name;
  std::int16_t oldBalance = 0, newBalance = 0;
  std::array<std::uint8_t, kTimeBankRecordSize> supersededBy{};
  // The chain runs from left to right and stops at the first failure, so the later checks on
  // outcome, id, name and balances see fields already read. Keys not named here are ignored, not
  // refused.
  const bool ok = f.Text("time", e.time) && f.Text("operator", e.operatorName) && f.Text("users", e.usersPath) &&
                  f.Text("inf", e.infPath) && f.Number("user", e.user, 1, 0xFFFF) && f.Text("name", name) &&
                  f.Number("inf_record", e.infRecord, 1) && f.Number("offset", e.offset, 0, kMaxSliceOffset) &&
                  f.Bytes("old", e.oldBytes) && f.Bytes("new", e.newBytes) &&
                  f.Number("old_balance", oldBalance, std::numeric_limits<std::int16_t>::min()) &&
                  f.Number("new_balance", newBalance, std::numeric_limits<std::int16_t>::min()) &&
                  f.Text("via", e.via) &&
                  f.Optional("reverts", [&](const char* k) { return f.Number(k, e.reverts, 1); }) &&
                  f.Optional("change", [&](const char* k) { return f.Text(k, e.id); }) &&
                  f.Optional("batch", [&](const char* k) { return f.Text(k, e.batch); }) &&
                  f.Optional("outcome", [&](const char* k) { return f.Text(k, e.outcome); }) &&
                  f.Optional("reason", [&](const char* k) { return f.Text(k, e.reason); }) &&
                  f.Optional("superseded_by",
                             [&](const char* k) {
                               // Read into a local first, so that the entry's optional is set only
                               // when the bytes are good.
                               if (!f.Bytes(k, supersededBy)) return false;
                               e.supersededBy = supersededBy;
                               return true;
                             }) &&
                  (e.outcome.empty() || e.outcome == "refused" || e.outcome == "superseded" ||
                   f.Fail("key \"outcome\" is neither \"refused\" nor \"superseded\"")) &&
                  (e.outcome.empty() || !e.id.empty() || f.Fail("a follow-up line without the key \"change\"")) &&
                  (Cp437FromUtf8(name, e.name) || f.Fail("the name has a character outside the PC's code page")) &&
                  ((DecodeTimeBankRecord(e.oldBytes).BalanceMinutes == oldBalance &&
                    DecodeTimeBankRecord(e.newBytes).BalanceMinutes == newBalance) ||
                   f.Fail("the balances do not match the bytes"));
  if (!ok) return "not a journal entry (" + f.Why() + ")";
  return e;
}

JournalContents ParseJournal(std::string_view text) {
  JournalContents contents;
  // Room for every line at once: a long journal's entries are not moved again and again.
  contents.entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const bool complete = end != std::string_view::npos;
    // An empty line is a line like any other: it gets a number and ends up among the problems.
    const std::string_view line = text.substr(0, complete ? end : text.size());
    text.remove_prefix(complete ? end + 1 : text.size());
    // Counted before the line is judged, so a bad second line of three leaves entries numbered 1
    // and 3, and a number in "reverts" keeps its meaning.
    const std::uint32_t number = ++contents.lines;
    if (ScannedJournalLine scanned; ScanJournalLine(line, scanned)) {
      // The scan only holds views into text; EntryOf makes strings of them, so the result may
      // outlive the journal's text.
      contents.entries.push_back({number, EntryOf(scanned)});
      continue;
    }
    // Follow-up lines arrive here too, since the scanner knows no key "outcome", as do lines with
    // escapes or a carriage return at the end.
    auto parsed = ParseJournalLine(line);
    if (auto* entry = std::get_if<JournalEntry>(&parsed)) {
      contents.entries.push_back({number, std::move(*entry)});
    } else {
      std::string why = std::get<std::string>(std::move(parsed));
      // Only a last line that fails gets this prefix; one that lacks just its newline has already
      // been taken as an entry.
      if (!complete) why = "cut off at the end of the journal, " + why;
      contents.problems.push_back({number, std::move(why)});
    }
  }
  return contents;
}

}  // namespace taltu
