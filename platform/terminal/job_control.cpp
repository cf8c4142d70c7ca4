#include "platform/terminal/job_control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace taltu {
namespace {

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_continued = 0;
int g_jobPipe[2] = {-1, -1};
bool g_armed = false;
struct sigaction g_oldTstp {};
struct sigaction g_oldCont {};

void Wake() {
  const int saved = errno;
  if (g_jobPipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(g_jobPipe[1], &byte, 1);
  }
  errno = saved;
}

void OnStop(int) {
  g_stopRequested = 1;
  Wake();
}

void OnContinue(int) {
  g_continued = 1;
  Wake();
}

void Install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the key wait's poll must return.
  action.sa_flags = 0;
  sigaction(sig, &action, old);
}

}  // namespace

JobControl::~JobControl() { Disarm(); }

void JobControl::Arm() {
  if (g_armed) return;
  if (g_jobPipe[0] < 0 && pipe2(g_jobPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_jobPipe[0] = g_jobPipe[1] = -1;
  }
  g_stopRequested = 0;
  g_continued = 0;
  Install(SIGTSTP, OnStop, &g_oldTstp);
  Install(SIGCONT, OnContinue, &g_oldCont);
  g_armed = true;
}

void JobControl::Disarm() {
  if (!g_armed) return;
  g_armed = false;
  sigaction(SIGCONT, &g_oldCont, nullptr);
  sigaction(SIGTSTP, &g_oldTstp, nullptr);
  for (int& fd : g_jobPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int JobControl::WakeFd() const { return g_jobPipe[0]; }

void JobControl::DrainWake() {
  char buffer[64];
  while (g_jobPipe[0] >= 0 && read(g_jobPipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool JobControl::TakeStopRequest() {
  if (!g_stopRequested) return false;
  g_stopRequested = 0;
  return true;
}

bool JobControl::TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void JobControl::StopNow() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &action, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &tstp, &before);
  raise(SIGTSTP);
  // Here the process runs again.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  g_stopRequested = 0;
}

}  // namespace taltu
