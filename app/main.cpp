#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/output_kind.h"
#include "platform/terminal/terminal_backend.h"

int main(int argc, char** argv) {
  // A closed pipe must show as a failed write, not kill the program mid-report.
  std::signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit must fail (EFBIG) and take the put-back path and
  // its run-time error, not kill the program between the two halves of a record.
  std::signal(SIGXFSZ, SIG_IGN);
  std::setlocale(LC_ALL, "");
  const auto backend = taltu::MakeTerminalBackend(0, 1, std::getenv("TERM"), taltu::LocaleIsUtf8());
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return taltu::RunProgram(std::move(args), *backend);
}
