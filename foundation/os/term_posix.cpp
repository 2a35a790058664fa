// The terminal a character display runs on, POSIX: raw mode through termios,
// waiting for and reading key bytes, writing, the window size, and putting
// the terminal back when the process ends, normally or by a signal.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/os/os.h"
#include "foundation/os/os_state.h"

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace {

volatile sig_atomic_t g_resized = 0;
// Copies the signal handler reads: plain data only.
volatile sig_atomic_t g_sig_raw = 0;
termios g_sig_saved{};
int g_sig_fd = 0;
int g_sig_out = 1;
char g_sig_leave[64] = {};

// Works from the g_sig copies alone, not from os_state(), and touches the terminal only while raw
// mode is on. The leave text goes out after the modes are restored.
void signal_restore(int sig) {
  if (g_sig_raw) {
    tcsetattr(g_sig_fd, TCSAFLUSH, &g_sig_saved);
    ssize_t ignored = ::write(g_sig_out, g_sig_leave, std::strlen(g_sig_leave));
    (void)ignored;
    g_sig_raw = 0;
  }
  // With the default action back in place, the raised signal ends the process with that signal's
  // own status. It is blocked while its handler runs, so it takes effect on return.
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_winch(int) { g_resized = 1; }

void call_at_exit() {
  if (os_state().term.at_exit) os_state().term.at_exit();
}

}  // namespace

extern "C" {

void rt_term_install_handlers(void (*at_exit)(void)) {
  os_state().term.at_exit = at_exit;
  // A later call only replaces the at_exit function; call_at_exit reads it when the process ends,
  // so atexit and the signal handlers are set up once.
  if (os_state().term.handlers) return;
  os_state().term.handlers = true;
  std::atexit(call_at_exit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGFPE}) {
    struct sigaction sa {};
    sa.sa_handler = signal_restore;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);  // no SA_RESTART: a blocked key read wakes up
}

int rt_term_enter_raw(int in_fd, int out_fd, const char *leave) {
  if (os_state().term.raw) return 1;
  if (!isatty(in_fd)) return 0;
  if (tcgetattr(in_fd, &os_state().term.saved) != 0) return 0;
  termios raw = os_state().term.saved;
  // Input bytes arrive unchanged: without ICRNL the Enter key gives 13, not 10, and without ISIG
  // below Ctrl+C gives byte 3 instead of SIGINT. Without OPOST a newline only moves down, so the
  // writer must send its own carriage return.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // A read blocks until one byte is there, with no timeout; rt_term_wait does the timed waiting.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_sig_saved = os_state().term.saved;
  g_sig_fd = in_fd;
  g_sig_out = out_fd;
  // At most 63 bytes are copied, so the last byte of the array stays 0 and strlen in the handler
  // finds an end.
  std::strncpy(g_sig_leave, leave ? leave : "", sizeof g_sig_leave - 1);
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return 0;
  os_state().term.raw = true;
  os_state().term.in_fd = in_fd;
  // Set only after the copies are filled and the mode change has succeeded, so the handler does
  // not restore from unfilled data.
  g_sig_raw = 1;
  return 1;
}

void rt_term_leave_raw(void) {
  if (!os_state().term.raw) return;
  g_sig_raw = 0;
  tcsetattr(os_state().term.in_fd, TCSAFLUSH, &os_state().term.saved);
  os_state().term.raw = false;
}

int rt_term_is_raw(void) { return os_state().term.raw ? 1 : 0; }

int rt_term_take_resized(void) {
  if (!g_resized) return 0;
  // Several resizes between two calls are reported as one.
  g_resized = 0;
  return 1;
}

int rt_term_wait(int in_fd, int ms) {
  pollfd p{in_fd, POLLIN, 0};
  int r = poll(&p, 1, ms < 0 ? -1 : ms);
  // An interrupting signal, such as a resize, gives -1 so that the caller can look at
  // rt_term_take_resized; other failures read like a timeout, 0.
  if (r < 0) return errno == EINTR ? -1 : 0;
  return r > 0 ? 1 : 0;
}

int rt_term_read(int in_fd) {
  unsigned char b;
  ssize_t n = ::read(in_fd, &b, 1);
  if (n == 1) return b;
  // A byte is returned as 0 to 255, so -2 for an interrupted read and -1 for end of input or an
  // error cannot be mistaken for one.
  if (n < 0 && errno == EINTR) return -2;
  return -1;
}

long rt_term_write(int out_fd, const char *p, size_t n) {
  for (;;) {
    ssize_t w = ::write(out_fd, p, n);
    // Only an interrupted write is repeated. The count returned may be less than n, and the caller
    // must then send the rest.
    if (w >= 0 || errno != EINTR) return static_cast<long>(w);
  }
}

int rt_term_size(int out_fd, int *rows, int *cols) {
  winsize ws{};
  // A terminal may answer with zero rows or columns when it does not know its size; that counts as
  // failure and leaves the outputs untouched.
  if (ioctl(out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return -1;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return 0;
}

void rt_term_flush_input(int in_fd) {
  if (isatty(in_fd)) tcflush(in_fd, TCIFLUSH);
}

}
