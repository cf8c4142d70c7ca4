#include "platform/terminal/job_control.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/wake_pipe.h"

namespace taltu {
namespace {

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_continued = 0;
WakePipe g_jobPipe;
bool g_armed = false;
struct sigaction g_oldTstp {};
struct sigaction g_oldCont {};

void OnStop(int) {
  g_stopRequested = 1;
  g_jobPipe.Wake();
}

void OnContinue(int) {
  g_continued = 1;
  g_jobPipe.Wake();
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
  g_jobPipe.Open();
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
  g_jobPipe.Close();
}

int JobControl::WakeFd() const { return g_jobPipe.ReadFd(); }

void JobControl::DrainWake() {
  g_jobPipe.Drain();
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
  // The whole process group, not this process alone: a wrapper that started the
  // program (make, sh -c) must stop too, or it keeps the foreground and the shell never
  // gets the terminal back. The shell's fg continues the group.
  kill(0, SIGTSTP);
  // Here the process runs again.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  g_stopRequested = 0;
}

}  // namespace taltu
