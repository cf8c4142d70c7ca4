/*
 * Turns lines of user and minutes into a run of changes in two passes. ParseApplyFile works on the
 * text alone and yields accepted lines and problems, both in rising line order. ApplyFileRun then
 * finds each line's user on the open board, refuses repeats, and merges the two lists into one
 * run. Each problem is stored with the number of targets collected before it, which keeps its
 * place in file order. A refused line does not stop the lines after it from being examined; only
 * an input that cannot be read gives no run.
 */
#include "app/apply_file.h"

#include <charconv>
#include <variant>

#include <map>

#include "app/change_plan.h"
#include "app/change_report.h"
#include "app/command_line.h"
#include "app/shell_text.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "platform/cp437_utf8.h"
#include "platform/text_input.h"
#include "userbase/name_index.h"

namespace taltu {

namespace {

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The line's fields, or why it is no CSV line.
std::optional<std::vector<std::string>> Fields(std::string_view line, std::string& why) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  // Each pass takes one field and stops on a comma or at the end of the line. A comma that ends
  // the line still opens a field: "5," gives "5" and an empty one, so it is refused for its
  // minutes and not for its field count.
  for (;;) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string field;
    if (at < line.size() && line[at] == '"') {
      ++at;
      for (;;) {
        if (at >= line.size()) {
          why = "a quoted field is not closed";
          return std::nullopt;
        }
        // Inside quotes a doubled quote stands for one and a single quote closes the field. Commas
        // and blanks are kept there: "A, B",30 in a line gives the fields A, B and 30, two in all.
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      if (at < line.size() && line[at] != ',') {
        why = "text after a quoted field";
        return std::nullopt;
      }
    } else {
      // Without an opening quote the field runs to the next comma, and a quote further in is an
      // ordinary character.
      const std::size_t end = line.find(',', at);
      field = std::string(Trimmed(line.substr(at, end == std::string_view::npos ? line.size() - at : end - at)));
      at = end == std::string_view::npos ? line.size() : end;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return fields;
    ++at;  // the comma
  }
}

// Empty text counts as no number, which is what makes a bare "+" fail in Minutes.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "600", "+30", "-15": the number and whether it is relative; nothing when it is none.
std::optional<std::pair<std::int64_t, bool>> Minutes(std::string_view text) {
  const bool relative = !text.empty() && (text.front() == '+' || text.front() == '-');
  const std::string_view digits = relative ? text.substr(1) : text;
  // Twelve digits stay far below the limit of 64 bits, so neither the conversion nor the negation
  // below can overflow and the result of from_chars needs no check. Leading zeros count towards
  // the twelve. Text that passes here is not empty, so front() below is valid.
  if (!AllDigits(digits) || digits.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return std::pair{text.front() == '-' ? -value : value, relative};
}

// Raises a to z only; bytes above 127, such as accented letters of the code page, stay as they
// are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

ApplyFile ParseApplyFile(std::string_view text) {
  ApplyFile file;
  std::uint32_t number = 0;
  bool seenLine = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines are counted before they are skipped, so the number matches what an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;
    const bool first = !seenLine;
    // Set before the line is judged: only the first line that is not blank can pass as a header,
    // whatever becomes of it.
    seenLine = true;

    std::string why;
    const auto fields = Fields(line, why);
    if (!fields) {
      file.problems.push_back({number, why});
      continue;
    }
    if (fields->size() != 2) {
      // With a field count other than two, the last field decides: a first line
      // "name,city,minutes" is skipped, while "7,x,30" is reported as a problem.
      if (first && fields->size() > 0 && !Minutes(fields->back())) continue;  // a header of its own kind
      file.problems.push_back({number, "needs two fields, user and minutes, not " + std::to_string(fields->size())});
      continue;
    }
    const std::string& user = (*fields)[0];
    const auto minutes = Minutes((*fields)[1]);
    if (!minutes) {
      if (first) continue;  // the header
      file.problems.push_back({number, "\"" + (*fields)[1] + "\" is not a number of minutes"});
      continue;
    }
    ApplyLine parsed;
    parsed.line = number;
    parsed.user = user;
    parsed.minutes = minutes->first;
    parsed.relative = minutes->second;
    // A user made of digits alone is taken as a record number and is never looked up as a name.
    if (AllDigits(user)) {
      std::uint64_t record = 0;
      const auto [ptr, ec] = std::from_chars(user.data(), user.data() + user.size(), record);
      (void)ptr;
      // A number too large for 32 bits becomes the highest value instead of wrapping round to some
      // low record: 4294967297 gives 4294967295, not 1. Loading a user refuses any record above
      // 65535 as past the end of USERS.
      parsed.record = ec == std::errc() && record <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(record) : 0xFFFFFFFFu;
    } else if (user.empty()) {
      file.problems.push_back({number, "no user"});
      continue;
    } else {
      std::string bytes;
      if (!Cp437FromUtf8(user, bytes)) {
        file.problems.push_back({number, "the user \"" + user + "\" has a character outside the PC's code page"});
        continue;
      }
      // Upper-casing comes after the conversion, when each character is a single byte.
      for (char& c : bytes) c = Upper(c);
      parsed.name = std::move(bytes);
    }
    file.lines.push_back(std::move(parsed));
  }
  return file;
}

namespace {

// A file of changes for every user of the largest board is some 1.5 MB.
constexpr std::size_t kMaxApplyFile = 16u << 20;

// The user a name picks out, as Find User looks it up (its first letter's index file,
// every entry whose name begins with it); why not when there is none or more than one.
std::variant<std::uint16_t, std::string> UserNamed(const Board& board, const ApplyLine& line) {
  std::optional<std::uint16_t> found;
  std::size_t from = 0;
  // Each search starts one past the last match, so no entry is met twice. Entries 4 and 9 that
  // both lead to user 12 give user 12; if entry 9 leads to user 31 the name is refused at once,
  // hence "at least" in the message.
  while (auto match = LookupIndexedNameFrom(board.paths.indexPrefix.View(), line.name, from)) {
    if (found && *found != match->UserNumber) {
      return "\"" + line.user + "\" is more than one user's name (USERS records " + std::to_string(*found) +
             " and " + std::to_string(match->UserNumber) + " at least)";
    }
    found = match->UserNumber;
    from = match->Entry + 1;
  }
  if (!found) return "no user's name begins with \"" + line.user + "\"";
  return *found;
}

std::string LineRefused(std::uint32_t line, std::string_view why) {
  return PrintableHostText("line " + std::to_string(line) + ": " + RefusedText(why));
}

}  // namespace

std::optional<ChangeRun> ApplyFileRun(const Session& session, OutputStream& err) {
  const CommandLine& options = session.options;
  // The caller must have made sure that --apply was given; the option is read without a test.
  const std::string& path = *options.applyFile;
  const std::string shown = path == "-" ? "standard input" : path;
  std::string text, why;
  if (!ReadTextInput(path, kMaxApplyFile, text, why)) {
    WriteCommandMessage(err, PrintableHostText("--apply " + shown + ": " + why));
    return std::nullopt;
  }
  const ApplyFile file = ParseApplyFile(text);
  ChangeRun run;
  run.allOrNothing = !options.partial;
  run.allOrNothingName = PrintableHostText(shown);
  auto problem = file.problems.begin();
  std::map<std::uint32_t, std::uint32_t> lineOf;  // USERS record -> the line that names it
  for (const ApplyLine& line : file.lines) {
    for (; problem != file.problems.end() && problem->line < line.line; ++problem) {
      run.problems.push_back({run.targets.size(), LineRefused(problem->line, problem->why)});
    }
    std::uint32_t record = 0;
    // The number is taken as written, even 0; whether USERS has such a record is not tested here.
    if (line.record) {
      record = *line.record;
    } else {
      auto named = UserNamed(session.board, line);
      if (auto* whyNot = std::get_if<std::string>(&named)) {
        run.problems.push_back({run.targets.size(), LineRefused(line.line, *whyNot)});
        continue;
      }
      record = std::get<std::uint16_t>(named);
    }
    // emplace both tests and records. If the record is there already nothing is inserted and at
    // leads to the earlier line, which keeps its change while this one is refused. Keying by
    // record also catches a user given once by number and once by name.
    if (const auto [at, fresh] = lineOf.emplace(record, line.line); !fresh) {
      run.problems.push_back({run.targets.size(), LineRefused(line.line, "USERS record " + std::to_string(record) +
                                                                             " is changed on line " +
                                                                             std::to_string(at->second) + " already")});
      continue;
    }
    ChangeTarget target;
    target.where = "line " + std::to_string(line.line) + ": ";
    target.record = record;
    target.minutes = line.minutes;
    target.relative = line.relative;
    target.via = "apply";
    run.targets.push_back(std::move(target));
  }
  // Problems after the last accepted line, or all of them when no line was accepted.
  for (; problem != file.problems.end(); ++problem) {
    run.problems.push_back({run.targets.size(), LineRefused(problem->line, problem->why)});
  }
  return run;
}

}  // namespace taltu
