// fwmonkey: formwork on the sample application in a pseudo-terminal, fed
// random keys from a key file, the way an impatient user would type. A run
// that dies by a signal, leaves a sanitizer report, hangs or sends the
// terminal a position off the screen is a failure: its seed and the keys
// that lead to it, shortened, are kept. POSIX only.
//
// Each session has its own seed (the first one given, then the next ...) and
// starts formwork afresh on a copy of the sample's database; it ends after
// its keys or when formwork ends, and the next session starts.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/tool_usage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char *kUsage =
    "usage: fwmonkey -k KEYFILE [options]     random keys into formwork on the sample application\n"
    "       fwmonkey -k KEYFILE -r KEYLIST    plays a kept key list again and says what it did\n"
    "                                         (with -m: shortens it further into KEYLIST.short)\n"
    "  -s SEED      the first session's seed (1); each next session takes the next number\n"
    "  -n KEYS      keys a session sends at most (5000)\n"
    "  -c SESSIONS  sessions to run (without -t: 1)\n"
    "  -t SECONDS   run sessions until this time is over\n"
    "  -o DIR       where failures are kept (monkey-failures)\n"
    "  -b BIN       the folder of formwork (the folder of this program)\n"
    "  -S SHARE     the run-time files (BIN/../share)\n"
    "  -m SECONDS   time spent shortening a failure's keys (120)\n"
    "  -w SECONDS   a key formwork has not taken after this long is a hang (60)\n"
    "  -v           prints each session and the resident memory of formwork\n"
    "KEYFILE is the text form of the key file (system/keys.txt). Every failure\n"
    "leaves DIR/seed-N.keys (one key a line: a key name or a character) and\n"
    "DIR/seed-N.txt (what happened, with the sanitizer reports). Status 0 when no session failed, 1 when one\n"
    "did, 2 for a wrong use.\n";

struct Key {
  std::string name;   // the key file's name, or the character itself
  std::string bytes;  // what the terminal sends
};

struct Options {
  std::string keyfile, replay, out = "monkey-failures", bin, share;
  unsigned long seed = 1;
  int keys = 5000, sessions = -1, seconds = 0, shorten_seconds = 120, hang_seconds = 60;
  bool verbose = false;
  bool shorten_given = false;  // -m given: a replay that fails is shortened too
};

// ---- keys ----

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'e') out += '\033';
    else if (c == 't') out += '\t';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The named keys of the key file (one per distinct sequence) and the
// printable characters.
bool load_keys(const std::string &file, std::vector<Key> &named, std::vector<Key> &chars) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, seq;
    if (!(words >> name >> seq) || name == "table" || name[0] == '#') continue;
    const std::string bytes = unescape(seq);
    bool seen = false;
    for (const Key &k : named) seen = seen || k.bytes == bytes;
    if (!seen && !bytes.empty()) named.push_back({name, bytes});
  }
  for (char c = ' '; c < 127; ++c) chars.push_back({std::string(1, c), std::string(1, c)});
  return !named.empty();
}

// The keys of a session: named keys and characters about half each.
std::vector<Key> session_keys(unsigned long seed, int count, const std::vector<Key> &named,
                              const std::vector<Key> &chars) {
  std::mt19937_64 rng(seed);
  std::vector<Key> out;
  for (int i = 0; i < count; ++i) {
    const std::vector<Key> &from = rng() % 2 ? named : chars;
    out.push_back(from[rng() % from.size()]);
  }
  return out;
}

std::string key_line(const Key &k) { return k.name == " " ? "SPACE" : k.name; }

bool read_key_list(const std::string &file, const std::vector<Key> &named, std::vector<Key> &out) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line == "SPACE") line = " ";
    bool found = false;
    if (line.size() > 1)
      for (const Key &k : named)
        if (k.name == line) {
          out.push_back(k);
          found = true;
          break;
        }
    if (!found && line.size() == 1) out.push_back({line, line}), found = true;
    if (!found) {
      std::fprintf(stderr, "fwmonkey: %s: unknown key \"%s\"\n", file.c_str(), line.c_str());
      return false;
    }
  }
  return true;
}

// ---- one run of formwork ----

struct Outcome {
  std::string failure;  // what went wrong, empty: nothing
  std::string kind;     // the same without details that change from run to run
  int sent = 0;         // keys sent before it ended
  long rss_first = 0, rss_last = 0;  // kB, after the first key and at the end
  bool ended = false;   // formwork ended by itself
  std::string report;   // the sanitizer reports, whole (the session's folder goes with the next one)
};

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// A cursor position or other control sequence with a negative parameter.
bool bad_output(const std::string &out) {
  for (size_t i = out.find("\033["); i != std::string::npos; i = out.find("\033[", i + 2)) {
    size_t j = i + 2;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j < out.size() && out[j] == '-') return true;
  }
  return false;
}

// The first lines of the sanitizer reports left in `dir`.
std::string sanitizer_report(const std::string &dir) {
  std::string report;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().rfind("san.", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream all;
    all << in.rdbuf();
    report += all.str();
  }
  return report;
}

// The line that names a sanitizer finding ("SUMMARY: ..."), to tell two
// failures apart while shortening.
std::string summary_of(const std::string &report) {
  size_t at = report.find("SUMMARY:");
  if (at == std::string::npos) return report.substr(0, report.find('\n'));
  return report.substr(at, report.find('\n', at) - at);
}

class Run {
 public:
  Run(const Options &o, const std::string &dir) : o_(o), dir_(dir) {}
  ~Run() { stop(); }

  bool start() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_, ec);
    fs::copy_file(o_.share + "/orders.db", dir_ + "/orders.db", ec);
    if (ec) return false;
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return false;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    auto with_log = [&](const char *var) {
      const char *now = std::getenv(var);
      return std::string(var) + "=" + (now && *now ? std::string(now) + ":" : "") + "log_path=" + dir_ + "/san";
    };
    // No program to run: random keys typed into a command window start
    // nothing but the shell's own words, in the session's folder.
    std::vector<std::string> env = {"PATH=" + dir_ + "/none",
                                    "TERM=xterm",
                                    "SMVARS=" + o_.share + "/smvars.bin",
                                    "SMPATH=" + o_.share,
                                    "SMFLIBS=demo.lib",
                                    "SMINITVORL=accounts",
                                    "FWDEMO_ENGINE=trn",
                                    "FWDEMO_DB=" + dir_ + "/orders.db",
                                    "TMPDIR=" + dir_,
                                    with_log("ASAN_OPTIONS"),
                                    with_log("UBSAN_OPTIONS")};
    if (const char *lsan = std::getenv("LSAN_OPTIONS")) env.push_back(std::string("LSAN_OPTIONS=") + lsan);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = o_.bin + "/formwork";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (login_tty(slave_) != 0 || chdir(dir_.c_str()) != 0) _exit(127);
      char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("main"), nullptr};
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    // The first screen, before any key.
    return quiet(2000, 200) >= 0;
  }

  // Sends the keys in turn, each once the one before was taken and the
  // output has settled.
  Outcome play(const std::vector<Key> &keys) {
    Outcome r;
    for (const Key &k : keys) {
      if (finished(r)) return r;
      if (write(master_, k.bytes.data(), k.bytes.size()) != ssize_t(k.bytes.size())) {
        finished(r);
        return r;
      }
      ++r.sent;
      if (!taken(r)) return r;
      if (quiet(1000, 5) < 0) {
        reap(r);
        return r;
      }
      if (finished(r)) return r;
      if (bad_output(output_)) {
        r.kind = "a position off the screen was sent";
        r.failure = r.kind + ": " + last_output();
      }
      output_.clear();
      const long rss = rss_kb(pid_);
      if (r.sent == 1) r.rss_first = rss;
      if (rss) r.rss_last = rss;
      if (!r.failure.empty()) return r;
    }
    // Whatever the last keys set going shows before the run ends.
    quiet(2000, 200);
    finished(r);
    return r;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }

 private:
  // Reads output until none came for `silence_ms` (at most `limit_ms`
  // passing without it settling); -1 when the terminal went away.
  int quiet(int limit_ms, int silence_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      int n = poll(&p, 1, silence_ms);
      if (n == 0) return 0;
      if (n < 0 || !(p.revents & POLLIN)) return -1;
      char buf[8192];
      ssize_t got = read(master_, buf, sizeof buf);
      if (got <= 0) return -1;
      output_.append(buf, size_t(got));
      if (output_.size() > (1u << 20)) output_.erase(0, output_.size() - 4096);
    }
    return 0;
  }

  std::string last_output() const {
    std::string tail = output_.size() > 200 ? output_.substr(output_.size() - 200) : output_;
    for (char &c : tail)
      if (c == '\033') c = '^';
    return tail;
  }

  // Waits until formwork has read the key; a hang is a failure.
  bool taken(Outcome &r) {
    const auto end = Clock::now() + std::chrono::seconds(o_.hang_seconds);
    while (Clock::now() < end) {
      int waiting = 0;
      if (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0) return true;
      if (quiet(20, 20) < 0) return reap(r), false;
      if (finished(r)) return false;
    }
    r.kind = "hang";
    r.failure = "hang: a key was not read in " + std::to_string(o_.hang_seconds) + " s";
    return false;
  }

  // The terminal went away: formwork is ending; waits for it a moment.
  void reap(Outcome &r) {
    for (int i = 0; i < 500 && !finished(r); ++i) usleep(10000);
  }

  // True when formwork has ended; a signal or a sanitizer report makes it
  // a failure.
  bool finished(Outcome &r) {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    r.ended = true;
    if (WIFSIGNALED(status)) r.kind = r.failure = std::string("killed by signal ") + strsignal(WTERMSIG(status));
    r.report = sanitizer_report(dir_);
    if (!r.report.empty()) r.kind = r.failure = summary_of(r.report);
    return true;
  }

  const Options &o_;
  std::string dir_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

// Plays the keys on a fresh formwork; what failed, or empty. A run still
// going after the keys is stopped and then looked at for reports.
Outcome play_once(const Options &o, const std::string &dir, const std::vector<Key> &keys) {
  Run run(o, dir);
  if (!run.start()) {
    Outcome r;
    r.kind = r.failure = "formwork did not start";
    return r;
  }
  Outcome r = run.play(keys);
  run.stop();
  if (r.failure.empty()) {
    r.report = sanitizer_report(dir);
    if (!r.report.empty()) r.kind = r.failure = summary_of(r.report);
  }
  return r;
}

// Delta debugging: the shortest list found within the time that fails the
// same way.
std::vector<Key> shorten(const Options &o, const std::string &dir, std::vector<Key> keys, const std::string &kind) {
  const auto end = Clock::now() + std::chrono::seconds(o.shorten_seconds);
  auto same = [&](const std::vector<Key> &k) { return play_once(o, dir, k).kind == kind; };
  size_t parts = 2;
  while (keys.size() >= 2 && Clock::now() < end) {
    const size_t chunk = (keys.size() + parts - 1) / parts;
    bool cut = false;
    for (size_t start = 0; start < keys.size() && Clock::now() < end; start += chunk) {
      std::vector<Key> rest(keys.begin(), keys.begin() + long(start));
      rest.insert(rest.end(), keys.begin() + long(std::min(keys.size(), start + chunk)), keys.end());
      if (!rest.empty() && same(rest)) {
        keys = rest;
        parts = std::max<size_t>(parts - 1, 2);
        cut = true;
        break;
      }
    }
    if (cut) continue;
    if (parts >= keys.size()) break;
    parts = std::min(keys.size(), parts * 2);
  }
  return keys;
}

void keep_failure(const Options &o, unsigned long seed, const std::vector<Key> &keys, const Outcome &r,
                  const std::vector<Key> &shortened, bool reproduced) {
  std::error_code ec;
  fs::create_directories(o.out, ec);
  const std::string base = o.out + "/seed-" + std::to_string(seed);
  std::ofstream list(base + ".keys");
  for (const Key &k : shortened) list << key_line(k) << "\n";
  std::ofstream text(base + ".txt");
  text << "seed " << seed << ", " << keys.size() << " keys, failed after " << r.sent << "\n"
       << r.failure << "\n"
       << (reproduced ? "played again it failed the same way; the keys were shortened to "
                      : "played again it did not fail the same way; all ")
       << shortened.size() << " keys in " << base << ".keys\n";
  if (!r.report.empty()) text << "\n" << r.report;
}

unsigned long elapsed_s(Clock::time_point since) {
  return static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since).count());
}

int run_sessions(const Options &o, const std::vector<Key> &named, const std::vector<Key> &chars) {
  const auto start = Clock::now();
  const std::string dir = fs::temp_directory_path().string() + "/fwmonkey-" + std::to_string(getpid());
  int failures = 0, done = 0;
  long keys_sent = 0;
  for (unsigned long seed = o.seed;; ++seed) {
    if (o.sessions >= 0 && done >= o.sessions) break;
    if (o.seconds > 0 && elapsed_s(start) >= unsigned(o.seconds)) break;
    std::vector<Key> keys = session_keys(seed, o.keys, named, chars);
    Outcome r = play_once(o, dir, keys);
    ++done;
    keys_sent += r.sent;
    if (o.verbose)
      std::printf("seed %lu: %d keys%s, resident %ld kB after the first, %ld kB at the end%s%s\n", seed, r.sent,
                  r.ended ? " (formwork ended)" : "", r.rss_first, r.rss_last, r.failure.empty() ? "" : ": ",
                  r.failure.c_str());
    if (r.failure.empty()) continue;
    ++failures;
    std::printf("fwmonkey: seed %lu failed after %d keys: %s\n", seed, r.sent, r.failure.c_str());
    std::fflush(stdout);
    keys.resize(size_t(r.sent));
    const bool again = play_once(o, dir, keys).kind == r.kind;
    std::vector<Key> shortened = again ? shorten(o, dir, keys, r.kind) : keys;
    keep_failure(o, seed, keys, r, shortened, again);
    std::printf("fwmonkey: kept in %s/seed-%lu.keys (%zu keys)\n", o.out.c_str(), seed, shortened.size());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf("fwmonkey: %d sessions, %ld keys, %d failed, %lu s\n", done, keys_sent, failures, elapsed_s(start));
  return failures ? 1 : 0;
}

int replay(const Options &o, const std::vector<Key> &named) {
  std::vector<Key> keys;
  if (!read_key_list(o.replay, named, keys)) return 2;
  const std::string dir = fs::temp_directory_path().string() + "/fwmonkey-" + std::to_string(getpid());
  Outcome r = play_once(o, dir, keys);
  if (r.failure.empty()) {
    std::printf("fwmonkey: %zu keys played, no failure\n", keys.size());
  } else {
    std::printf("fwmonkey: failed after %d keys: %s\n", r.sent, r.failure.c_str());
    if (o.shorten_given) {
      // Shorter still, within the time given.
      keys.resize(size_t(r.sent));
      std::vector<Key> shortened = shorten(o, dir, keys, r.kind);
      std::ofstream list(o.replay + ".short");
      for (const Key &k : shortened) list << key_line(k) << "\n";
      std::printf("fwmonkey: %zu keys in %s.short\n", shortened.size(), o.replay.c_str());
    }
  }
  std::error_code ec;
  if (r.failure.empty() || o.shorten_given) {
    fs::remove_all(dir, ec);
  } else {
    // Kept for a look: the reports, and a core file where the shell's limit allows one.
    std::printf("fwmonkey: the run's folder is kept: %s\n", dir.c_str());
  }
  return r.failure.empty() ? 0 : 1;
}

bool number(const char *text, long min, long &out) {
  char *end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && *end == '\0' && end != text && out >= min;
}

std::string own_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  return fs::path(path).parent_path().string();
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-v") {
      o.verbose = true;
      continue;
    }
    if (i + 1 >= argc || a.size() != 2 || a[0] != '-') return fw::tools::wrong_use(kUsage);
    const char *v = argv[++i];
    long n = 0;
    switch (a[1]) {
      case 'k': o.keyfile = v; break;
      case 'r': o.replay = v; break;
      case 'o': o.out = v; break;
      case 'b': o.bin = v; break;
      case 'S': o.share = v; break;
      case 's': if (!number(v, 0, n)) return fw::tools::wrong_use(kUsage); o.seed = static_cast<unsigned long>(n); break;
      case 'n': if (!number(v, 1, n)) return fw::tools::wrong_use(kUsage); o.keys = int(n); break;
      case 'c': if (!number(v, 1, n)) return fw::tools::wrong_use(kUsage); o.sessions = int(n); break;
      case 't': if (!number(v, 1, n)) return fw::tools::wrong_use(kUsage); o.seconds = int(n); break;
      case 'm':
        if (!number(v, 0, n)) return fw::tools::wrong_use(kUsage);
        o.shorten_seconds = int(n);
        o.shorten_given = true;
        break;
      case 'w': if (!number(v, 1, n)) return fw::tools::wrong_use(kUsage); o.hang_seconds = int(n); break;
      default: return fw::tools::wrong_use(kUsage);
    }
  }
  if (o.keyfile.empty()) return fw::tools::wrong_use(kUsage);
  if (o.bin.empty()) o.bin = own_folder();
  if (o.share.empty()) o.share = o.bin + "/../share";
  if (o.sessions < 0 && o.seconds == 0) o.sessions = 1;
  std::vector<Key> named, chars;
  if (!load_keys(o.keyfile, named, chars)) {
    std::fprintf(stderr, "fwmonkey: %s: cannot read the keys\n", o.keyfile.c_str());
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  return o.replay.empty() ? run_sessions(o, named, chars) : replay(o, named);
}
