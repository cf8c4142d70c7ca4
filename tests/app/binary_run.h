// The real program as a child process (fork/exec), no terminal, standard output and
// standard error kept apart.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_bytes.h"

namespace taltu::testing {

struct ProcessRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Starts argv (argv[0] is the program, looked up on PATH) with standard input from
// /dev/null and its outputs into the files outPath and errPath; the child's pid, or -1.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::string& outPath,
                          const std::string& errPath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for a process StartProcess started and reads back what it wrote; code -1 when
// it cannot be waited for.
inline ProcessRun FinishProcess(pid_t pid, const std::string& outPath, const std::string& errPath) {
  ProcessRun run;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = ReadAllText(outPath);
  run.err = ReadAllText(errPath);
  return run;
}

// argv[0] is the program; its outputs pass through files in scratch (a directory).
inline ProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& scratch) {
  const std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
  const pid_t pid = StartProcess(argv, outPath, errPath);
  if (pid < 0) {
    ADD_FAILURE() << "cannot run " << argv[0];
    return {};
  }
  const ProcessRun run = FinishProcess(pid, outPath, errPath);
  if (run.code == -1) ADD_FAILURE() << "cannot run " << argv[0];
  return run;
}

inline std::string ProgramBinary() { return std::string(TALTU_BINARY_DIR) + "/taltuchk"; }

}  // namespace taltu::testing
