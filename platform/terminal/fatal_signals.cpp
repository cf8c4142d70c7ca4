#include "platform/terminal/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taltu {
namespace {

struct FatalSignal {
  int number;
  bool fault;  // raised by the failing instruction itself
};

// Real-time signals (default: end the process) are added at run time.
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, true},    {SIGBUS, true},     {SIGFPE, true},   {SIGILL, true},
    {SIGABRT, true},    {SIGTRAP, true},    {SIGSYS, true},   {SIGQUIT, false},
    {SIGUSR1, false},   {SIGUSR2, false},   {SIGALRM, false}, {SIGVTALRM, false},
    {SIGPROF, false},   {SIGPOLL, false},   {SIGPWR, false},  {SIGXCPU, false},
    {SIGXFSZ, false},   {SIGPIPE, false},   {SIGSTKFLT, false},
};

constexpr int kSignalSlots = _NSIG;

// What the handler needs, ready before any signal can arrive.
volatile sig_atomic_t g_armed = 0;
int g_outFd = -1;
int g_modeFd = -1;
termios g_modes{};
char g_restore[512];
std::size_t g_restoreLength = 0;

struct sigaction g_old[kSignalSlots]{};
bool g_installed[kSignalSlots]{};

void OnFatal(int sig) {
  if (g_armed) {
    g_armed = 0;
    const int savedErrno = errno;
    std::size_t done = 0;
    while (done < g_restoreLength) {
      const ssize_t n = write(g_outFd, g_restore + done, g_restoreLength - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    tcsetattr(g_modeFd, TCSANOW, &g_modes);
    errno = savedErrno;
  }
  // The handler was reset on entry (SA_RESETHAND) and every signal is blocked while it
  // runs: the raised signal takes its default action as soon as the handler returns.
  raise(sig);
}

void Arm(int sig, bool fault) {
  if (sig <= 0 || sig >= kSignalSlots || g_installed[sig]) return;
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (!fault && old.sa_handler == SIG_IGN && (old.sa_flags & SA_SIGINFO) == 0) return;
  struct sigaction action {};
  action.sa_handler = OnFatal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  if (sigaction(sig, &action, &g_old[sig]) == 0) g_installed[sig] = true;
}

}  // namespace

void ArmFatalSignals(int outFd, int modeFd, const termios& saved, std::string_view restore) {
  g_outFd = outFd;
  g_modeFd = modeFd;
  g_modes = saved;
  g_restoreLength = restore.size() < sizeof g_restore ? restore.size() : sizeof g_restore;
  std::memcpy(g_restore, restore.data(), g_restoreLength);
  g_armed = 1;
  for (const FatalSignal& s : kFatalSignals) Arm(s.number, s.fault);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Arm(sig, false);
}

void DisarmFatalSignals() {
  g_armed = 0;
  for (int sig = 1; sig < kSignalSlots; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_old[sig], nullptr);
    g_installed[sig] = false;
  }
}

}  // namespace taltu
