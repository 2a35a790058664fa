// Test helpers around the SMTP sink (smtp_sink.py on 127.0.0.1) and the
// reader of received messages (read_mail.py), for the tests of the SMTP
// message objects and of the mail transport.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "gtest/gtest.h"

namespace smtp_sink {

namespace fs = std::filesystem;

inline const char *const kPython = "/usr/bin/python3";

inline std::string tests_dir() { return std::string(FW_SOURCE_DIR) + "/platform/cdo_smtp/tests"; }

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "cdosmtp-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string &leaf) const { return path_ + "/" + leaf; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// Runs a program to its end; its standard output, or "" with status set.
inline std::string run(const std::vector<std::string> &args, int *status) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// The sink, started with its own folder; its port is known once it has
// printed its ready line. It ends when its standard input closes.
class Sink {
 public:
  explicit Sink(const std::vector<std::string> &extra) {
    std::vector<std::string> args = {kPython, tests_dir() + "/smtp_sink.py", dir_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char *> argv;
      for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    // The ready line (or the end of output when it failed to start).
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("READY ", 0) == 0) port_ = std::atoi(line.c_str() + 6);
  }
  ~Sink() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }
  std::string file(const std::string &leaf) const { return dir_ / leaf; }
  bool has(const std::string &leaf) const { return fs::exists(dir_ / leaf); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// What the email parser reads in a message: key -> value lines.
inline std::map<std::string, std::string> read_mail(const std::string &eml, const std::string &outdir) {
  int status = 0;
  std::string out = run({kPython, tests_dir() + "/read_mail.py", eml, outdir}, &status);
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) m[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return m;
}

// A certificate for 127.0.0.1 that openssl makes for the test.
inline void make_certificate(const TempDir &dir) {
  int status = 0;
  std::string out = run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir / "key.pem", "-out",
                         dir / "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1"},
                        &status);
  ASSERT_EQ(status, 0) << out;
}

}  // namespace smtp_sink
