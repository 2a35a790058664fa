// The TM error log: a text file of numbered records that the application
// names, and the reading of its records back by number.
//
// A record is "%d %d %d %d %d\n%s\n%s\n%s\n\n": number, severity and the
// lengths of the caller, message and user texts, then the three texts.
// Numbers come from one counter that runs for the whole program; a new
// command deletes the file (unless kept), so the file's first record need
// not be number 1: reading takes the first number it finds as the start.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/os/os.h"
#include "tm/tm_internal.h"

namespace {

using fw::tm::ErrorLog;

ErrorLog &lg() { return fw::tm::state().log; }

void show_status(const char *what, int status) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", what, status);
  sm_qui_msg(text);
}

int close_file(ErrorLog &log) {
  if (!log.fp) return 0;
  int rc = rt_fclose(log.fp);
  log.fp = nullptr;
  log.open_for = 0;
  return rc;
}

// Grows a read-back buffer so that it holds `length` characters and the end.
bool fit(std::vector<char> &buf, size_t length) {
  if (buf.size() > length) return true;
  try {
    buf.assign(length + 1, '\0');
  } catch (...) {
    return false;
  }
  return true;
}

// Steps 1-4 of an append; 0 or the status of the failure.
int append(ErrorLog &log, const char *texts[3], int severity) {
  std::vector<char> *bufs[3] = {&log.caller, &log.text, &log.user};
  for (int i = 0; i < 3; ++i) {
    size_t n = std::strlen(texts[i]);
    if (n == 0 || n < bufs[i]->size()) continue;
    if (!fit(*bufs[i], n)) return i + 1;
    log.last_read = 0;
  }
  if ((log.close_after_write || log.open_for != 1) && log.fp && close_file(log) != 0) return 4;
  if (!log.fp) {
    log.fp = rt_fopen(log.file.c_str(), RT_FOPEN_A);
    if (!log.fp) return 7;
    log.open_for = 1;
  }
  int number = log.next_record++;
  int rc = std::fprintf(log.fp, "%d %d %d %d %d\n%s\n%s\n%s\n\n", number, severity,
                        static_cast<int>(std::strlen(texts[0])), static_cast<int>(std::strlen(texts[1])),
                        static_cast<int>(std::strlen(texts[2])), texts[0], texts[1], texts[2]);
  if (rc < 0 || std::fflush(log.fp) != 0) return 5;
  if (log.close_after_write && close_file(log) != 0) return 6;
  return 0;
}

// Reads `length` characters and the line end after them into a buffer.
int read_text(ErrorLog &log, std::vector<char> &buf, int length, int short_status) {
  if (length < 0 || !fit(buf, static_cast<size_t>(length))) return short_status - 1;
  if (std::fread(buf.data(), 1, static_cast<size_t>(length), log.fp) != static_cast<size_t>(length))
    return short_status;
  buf[static_cast<size_t>(length)] = '\0';
  return 0;
}

bool line_end(FILE *fp) { return std::fgetc(fp) == '\n'; }

// Step 5: reads records until record n has been read; 0 or a status.
int read_until(ErrorLog &log, int n) {
  while (log.last_read != n) {
    int number, severity, lengths[3];
    if (std::fscanf(log.fp, "%d %d %d %d %d", &number, &severity, &lengths[0], &lengths[1], &lengths[2]) != 5)
      return 5;
    if (log.last_read == 0) {
      log.first_in_file = number;
      if (n < number) return 2;  // the record went with an earlier file
    } else if (number != log.last_read + 1) {
      return 6;
    }
    if (!line_end(log.fp)) return 7;
    if (int rc = read_text(log, log.caller, lengths[0], 9)) return rc;
    if (!line_end(log.fp)) return 10;
    if (int rc = read_text(log, log.text, lengths[1], 12)) return rc;
    if (!line_end(log.fp)) return 13;
    if (int rc = read_text(log, log.user, lengths[2], 15)) return rc;
    log.last_severity = severity;
    log.last_read = number;
  }
  return 0;
}

// Positions the read-back buffers on record n.
bool position(int n) {
  ErrorLog &log = lg();
  if (log.file.empty()) return false;
  if (n != 0 && n == log.last_read) return true;
  int status = 0;
  if (n < 1 || n >= log.next_record) {
    status = 2;
  } else if (log.open_for == 1 && close_file(log) != 0) {
    status = 3;
  } else {
    if (log.open_for == 2 && n < log.last_read) {
      std::rewind(log.fp);
      log.last_read = 0;
    }
    if (!log.fp) {
      log.fp = rt_fopen(log.file.c_str(), RT_FOPEN_R);
      log.last_read = 0;
      if (log.fp) log.open_for = 2;
    }
    status = log.fp ? read_until(log, n) : 4;
  }
  if (status == 0) return true;
  // Whatever was read is no longer a known record.
  close_file(log);
  log.last_read = 0;
  log.status = status;
  show_status("sm_tm_error_position", status);
  return false;
}

}  // namespace

namespace fw::tm {

void log_append(const char *caller, const char *text, const char *user, int severity) {
  ErrorLog &log = lg();
  const char *texts[3] = {caller ? caller : "", text ? text : "", user ? user : ""};
  int status = append(log, texts, severity);
  if (status == 0) return;
  log.status = status;
  show_status("sm_tm_error", status);
}

}  // namespace fw::tm

extern "C" {

int sm_tm_errorlog(int operation, int value, const char *text) {
  ErrorLog &log = lg();
  switch (operation) {
    case TM_ERR_KEEP: log.keep = value; return 0;
    case TM_ERR_SUPPRESS: log.suppress = value; return 0;
    case TM_ERR_FILE:
      log.close_after_write = value;
      if (close_file(log) != 0) return -1;
      log.file.clear();
      log.last_read = 0;
      log.first_in_file = 0;
      if (text && *text) {
        try {
          log.file = text;
        } catch (...) {
          return 32769;
        }
      }
      return 0;
    case TM_ERR_NEW_COMMAND: {
      if (log.keep || log.file.empty()) return 0;
      if (close_file(log) != 0) return -1;
      log.last_read = 0;
      log.first_in_file = 0;
      // A log that was never written has nothing to delete.
      if (FILE *probe = rt_fopen(log.file.c_str(), RT_FOPEN_R)) {
        rt_fclose(probe);
        if (rt_unlink(log.file.c_str()) != 0) return -1;
      }
      return 0;
    }
    default: return -1;
  }
}

int sm_tm_error_next(void) { return lg().next_record; }

int sm_tm_error_severity(int record) { return position(record) ? lg().last_severity : -1; }

const char *sm_tm_error_caller(int record) { return position(record) ? lg().caller.data() : nullptr; }

const char *sm_tm_error_text(int record) { return position(record) ? lg().text.data() : nullptr; }

const char *sm_tm_error_user_use(int record) { return position(record) ? lg().user.data() : nullptr; }

}  // extern "C"
