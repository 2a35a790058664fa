// Output files and spooling.
#include "report/output/spool.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/key_input.h"
#include "executive/screen_data.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/invocation.h"
#include "report/report_state.h"

namespace {

enum { kYesNoWarning = 52, kYes = 6 };

void raise_with(int slot, const char *text, rw_error_code code) {
  rw_set_error_context(slot, text);
  rw_raise(code);
}

bool exists(const char *path) {
  FILE *f = rt_fopen(path, RT_FOPEN_RB);
  if (!f) return false;
  rt_fclose(f);
  return true;
}

// Copies the file onto the target in binary; false when the target cannot
// be written. A source that cannot be read is an error too: nothing would
// reach the target.
bool copy_file(const char *file, const char *target) {
  FILE *in = rt_fopen(file, RT_FOPEN_RB);
  if (!in) return false;
  FILE *out = rt_fopen(target, RT_FOPEN_WB);
  bool ok = out != nullptr;
  char block[256];
  while (ok) {
    const size_t n = std::fread(block, 1, sizeof block, in);
    if (n == 0) break;
    ok = std::fwrite(block, 1, n, out) == n;
  }
  ok = ok && !std::ferror(in);
  rt_fclose(in);
  if (out && rt_fclose(out) != 0) ok = false;
  return ok;
}

// What a spool command said, read back from its file: at most the last
// kSaidMax bytes, each line a line of the report writer's message ("%N"),
// "%" doubled so that the message shows it as written, control bytes as
// blanks.
constexpr long kSaidMax = 600;

std::string said_by(const char *file) {
  std::string text;
  FILE *f = rt_fopen(file, RT_FOPEN_RB);
  if (!f) return text;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > kSaidMax) std::fseek(f, size - kSaidMax, SEEK_SET);
    else std::fseek(f, 0, SEEK_SET);
  }
  char block[256];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
  rt_fclose(f);
  std::string shown;
  for (const char c : text) {
    if (c == '\n') shown += "%N";
    else if (c == '%') shown += "%%";
    else if (static_cast<unsigned char>(c) < ' ') shown += ' ';
    else shown += c;
  }
  while (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "%N") == 0) shown.resize(shown.size() - 2);
  return shown;
}

// Runs the command's words, the file one last argument, without a shell.
// What the command writes goes into a file of its own, not onto the
// screen, which the caller draws again; when the command fails, `said`
// gets that text for the message.
bool run_command(const char *command, const char *file, std::string *said) {
  int count = 0;
  char **words = nullptr;
  if (rw_invocation_split(command, RW_SPLIT_PLAIN, &count, &words) != 0 || count == 0) {
    rw_words_free(count, words);
    return false;
  }
  std::vector<const char *> argv(words, words + count);
  argv.push_back(file);
  argv.push_back(nullptr);
  const char *temporary = sm_tmpnam();
  const std::string output = temporary ? temporary : "";
  const int status = output.empty() ? rt_run_program(argv.data()) : rt_run_program_output(argv.data(), output.c_str());
  rw_words_free(count, words);
  if (!output.empty()) {
    if (status != 0 && said) *said = said_by(output.c_str());
    sm_file_remove(output.c_str());
  }
  return status == 0;
}

}  // namespace

extern "C" {

int rwd_confirm_overwrite(const char *path) {
  if (!path || !exists(path)) return 1;
  // The plain question when the one naming the file cannot be built.
  std::string text;
  const char *question = "Output file Exists. Overwrite?";
  try {
    text = std::string("Overwrite existing file '") + path + "' ?";
    question = text.c_str();
  } catch (const std::bad_alloc &) {
  }
  return fw::report::state().ui.message_box(question, "", kYesNoWarning, nullptr) == kYes ? 1 : 0;
}

int rwd_check_output_file(const char *path, rwd_overwrite_flags *flags) {
  if (flags) flags->created = 0;
  if (!path || !*path) return 1;
  // Output never goes through a symbolic link: a dangling one would create
  // a file elsewhere, and appending or overwriting would change another.
  if (rt_is_symbolic_link(path)) {
    rw_set_error_context(RW_SLOT_EXTRA, "The output file is a symbolic link.");
    raise_with(RW_SLOT_FILE, path, RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    return 0;
  }
  if (exists(path)) {
    if (flags && (flags->overwrite == 1 || flags->append == 1 || flags->closepage == 1)) return 1;
    if (rwd_confirm_overwrite(path)) {
      // A device or pipe is written as it is, never removed.
      if (rt_is_regular_file(path)) sm_file_remove(path);
      if (flags) flags->overwrite = 1;
      sm_flush();
      return 1;
    }
    raise_with(RW_SLOT_FILE, path, RW_CODE(RW_SEV_WARNING, RW_CTX_GENERAL, RW_M_CANCELED));
    return 0;
  }
  FILE *f = rt_fopen_nofollow(path, RT_FOPEN_WB);
  if (!f) {
    raise_with(RW_SLOT_FILE, path, RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    return 0;
  }
  rt_fclose(f);
  if (flags) flags->created = 1;
  return 1;
}

FILE *rwd_spool_open(const char *target, char **name, int binary) {
  if (name) *name = nullptr;
  if (!target || !*target) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_OUTPUT));
    return nullptr;
  }
  const char *temporary = sm_tmpnam();
  // A new file only the user may read; a text document is then written in
  // text mode, a binary one (PDF) as it is.
  FILE *f = temporary ? rt_fopen_new_private(temporary) : nullptr;
  if (f && !binary) {
    rt_fclose(f);
    f = rt_fopen_private(temporary, 0);
    if (!f) sm_file_remove(temporary);
  }
  char *copy = f ? rw_strndup(temporary, -1) : nullptr;
  if (!copy) {
    if (f) {
      rt_fclose(f);
      sm_file_remove(temporary);
    }
    raise_with(RW_SLOT_FILE, target, RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    return nullptr;
  }
  if (name) *name = copy;
  else rw_free(copy);
  return f;
}

int rwd_spool_finish(const char *target, char **name) {
  if (!name || !*name) return 0;
  int result = 0;
  if (target && *target) result = rwd_spool(target, *name, 1);
  sm_file_remove(*name);
  rw_free(*name);
  *name = nullptr;
  return result;
}

int rwd_spool(const char *target, const char *file, int copy) {
  std::string said;
  const bool ok = copy ? copy_file(file, target) : run_command(target, file, &said);
  sm_rescreen();
  if (ok) return 0;
  // The command, then what it said of its failure.
  std::string extra = target ? target : "";
  try {
    if (!said.empty()) extra += "%N" + said;
  } catch (const std::bad_alloc &) {
  }
  raise_with(RW_SLOT_EXTRA, extra.c_str(), RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_SPOOL));
  return 1;
}

}  // extern "C"
