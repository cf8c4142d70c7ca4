// mkboard DIR [--users N] [--seed S] [--shuffled-inf] [--force]: writes a complete,
// deterministic sample board; never over the files of a board already in DIR unless
// --force says so, since one mistyped path would otherwise destroy a real board.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_builder.h"

namespace {

// The name the maker was run as (installed, it is taltuchk-mkboard), for its usage and
// every line it writes.
std::string g_name = "mkboard";

std::string Usage() {
  return "usage: " + g_name +
         " DIR [--users N] [--seed S] [--shuffled-inf] [--force]   (N: 0 to 65535)\n";
}
constexpr const char* kHelp =
    "Writes a sample board (USERS, USERS.INF, PCBNDX.*) into DIR, creating it when missing.\n"
    "A DIR that already holds a USERS, USERS.INF or PCBNDX. file (in any case) is refused\n"
    "with exit code 3 and nothing is changed; --force replaces such a board (its files of\n"
    "those names are overwritten or removed).\n";
constexpr int kExitBoardExists = 3;

int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n%s", g_name.c_str(), why.c_str(), Usage().c_str());
  return 2;
}

// A decimal number of at most max, digits only.
bool ParseNumber(std::string_view text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.size() > 20) return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > max) return false;
  }
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr) {
    const std::string_view run = argv[0];
    const std::string_view base = run.substr(run.find_last_of('/') + 1);
    if (!base.empty()) g_name = base;
  }
  std::string dir;
  taltu::BoardOptions options;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--users" || arg == "--seed") {
      if (i + 1 >= argc) return Refuse(std::string(arg) + " needs a number");
      unsigned long long value = 0;
      const unsigned long long max = arg == "--users" ? taltu::kMaxBoardUsers : 0xFFFFFFFFull;
      if (!ParseNumber(argv[++i], max, value)) {
        return Refuse("bad value for " + std::string(arg) + ": " + argv[i]);
      }
      (arg == "--users" ? options.users : options.seed) = static_cast<std::uint32_t>(value);
    } else if (arg == "--shuffled-inf") {
      options.shuffledInfRecords = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(Usage().c_str(), stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg.starts_with("-") || !dir.empty()) {
      return Refuse("unexpected argument: " + std::string(arg));
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Refuse("no directory given");

  try {
    const std::vector<std::string> existing = taltu::ExistingBoardFiles(dir);
    if (!existing.empty() && !force) {
      std::string names;
      for (const std::string& name : existing) names += (names.empty() ? "" : ", ") + name;
      std::fprintf(stderr,
                   "%s: %s already holds a board (%s); nothing written. Use --force to "
                   "replace it.\n",
                   g_name.c_str(), dir.c_str(), names.c_str());
      return kExitBoardExists;
    }
    taltu::WriteBoard(dir, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", g_name.c_str(), e.what());
    return 1;
  }
  std::printf("%s: wrote a board of %u users to %s\n", g_name.c_str(), options.users, dir.c_str());
  return 0;
}
