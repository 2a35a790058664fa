// Export and import entries: the current transaction, one table view, the
// table views of a server view, a whole screen, and the file forms.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/window_stack.h"
#include "foundation/os/os.h"
#include "script/registry.h"
#include "tm/before_images.h"
#include "tm/export_stream.h"
#include "tm/command.h"
#include "tm/screen_hook.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;
using namespace fw::tm::xport;

namespace {

// The file forms share this one relative name, so an export replaces the file of the export before
// it, whatever its kind.
constexpr const char *kFile = "export.dat";

// Which table views a walk takes: every one, the named one, or those of a
// server view.
enum Filter { kAll, kTv, kSv };

// A table view without a server link counts as its own server view and is matched by its own name.
// With kAll the name is not looked at and may be null.
bool takes(tm_tv_info *r, Filter f, const char *name) {
  if (f == kAll) return true;
  if (f == kTv) return std::strcmp(r->name, name) == 0;
  const char *sv = r->server ? r->server->name : r->name;
  return std::strcmp(sv, name) == 0;
}

// Writes 'T', the name and the body for each table view taken, then 't' as the end mark. The first
// failing body ends the walk, and the end mark is then left out. The current table view and screen
// are put back on success and failure alike.
int export_walk(void *h, tm_writer_fn w, int all, Filter f, const char *name) {
  tm_transaction *t = tm_current_transaction();
  if (!t || !w) return -1;
  scr_record *screen = exe_current_screen();
  tm_tv_info *cur = t->current_tv;
  Out out{h, w};
  int rc = 0;
  for (tm_tv_info *r = t->tv_list; r && !rc; r = r->next) {
    if (!takes(r, f, name)) continue;
    out.letter('T'), out.text(r->name), out.lf();
    rc = export_body(out, r, all);
  }
  if (!rc) out.letter('t'), out.lf();
  t->current_tv = cur;
  exe_set_current_screen(screen);
  return rc;
}

// Reads what export_walk writes, up to the 't'. An unknown letter, an unknown table view or one
// outside the filter gives -1, so importing a single view refuses a stream that also carries
// others. Records read before the failure stay imported. The loop is left by break so that the
// table view and screen are restored.
int import_walk(void *h, tm_reader_fn rd, Filter f, const char *name) {
  tm_transaction *t = tm_current_transaction();
  if (!t || !rd) return -1;
  scr_record *screen = exe_current_screen();
  tm_tv_info *cur = t->current_tv;
  In in{h, rd};
  int rc = 0;
  for (;;) {
    const int c = in.letter();
    if (c == 't') {
      in.lf();
      break;
    }
    if (c != 'T') {
      rc = -1;
      break;
    }
    std::string tv;
    in.text(&tv), in.lf();
    tm_tv_info *r = tm_lookup_tv(tv.c_str());
    if (!r || !takes(r, f, name)) {
      rc = -1;
      break;
    }
    if ((rc = import_body(in, r)) != 0) break;
  }
  t->current_tv = cur;
  exe_set_current_screen(screen);
  return rc;
}

// A transaction or screen name carried by the stream must be one word, so
// it cannot add words to the command it goes into.
bool one_word(const std::string &name) {
  // Names of 1 to 31 characters pass. A blank or line end is refused by the loop below, so "a b"
  // cannot become two words of a command.
  if (name.empty() || name.size() > 31) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '.' || c == '-')) return false;
  return true;
}

int run(const std::string &command) {
  return sm_tm_command(command.c_str());
}

int file_write(void *h, const char *bytes, int n) {
  return int(std::fwrite(bytes, 1, size_t(n), static_cast<FILE *>(h)));
}
int file_read(void *h, char *buf, int n) { return int(std::fread(buf, 1, size_t(n), static_cast<FILE *>(h))); }

// The file forms: a fresh owner-only file for writing, and for reading only
// a file of this user that nobody else may write.
template <class F>
int to_file(F export_fn) {
  // The old file is removed first because the next call is meant to create a new one.
  std::remove(kFile);
  FILE *f = rt_fopen_new_private(kFile);
  if (!f) return -1;
  export_fn(f);
  rt_fclose(f);
  return 0;
}
template <class F>
int from_file(F import_fn) {
  FILE *f = rt_fopen_owned(kFile);
  if (!f) return -1;
  import_fn(f);
  rt_fclose(f);
  return 0;
}

}  // namespace

extern "C" {

int sm_tm_export_data(void *h, tm_writer_fn w, int all) { return export_walk(h, w, all, kAll, nullptr); }
int sm_tm_import_data(void *h, tm_reader_fn r, int) { return import_walk(h, r, kAll, nullptr); }
// The null test comes before the walk because takes() hands the name to strcmp.
int tm_export_tv(void *h, tm_writer_fn w, int all, const char *tv) {
  return tv ? export_walk(h, w, all, kTv, tv) : -1;
}
int tm_import_tv(void *h, tm_reader_fn r, const char *tv) { return tv ? import_walk(h, r, kTv, tv) : -1; }
int tm_export_sv(void *h, tm_writer_fn w, int all, const char *sv) {
  return sv ? export_walk(h, w, all, kSv, sv) : -1;
}
int tm_import_sv(void *h, tm_reader_fn r, const char *sv) { return sv ? import_walk(h, r, kSv, sv) : -1; }

// Writes one block per transaction of the current screen: 'Z', mode, name and the data with its
// own 't'. A last 'z' record names the transaction to return to. Returns -1 when there are no
// transactions or no writer.
int sm_tm_export_screen_data(void *h, tm_writer_fn w, int all) {
  if (!state().transactions || !w) return -1;
  scr_record *screen = exe_current_screen();
  tm_transaction *was = state().current;
  // Marks of an earlier export go first.
  for (uint32_t i = 0; screen && i < screen->n_elems; ++i) {
    fld_element *e = screen->elem_table[i];
    // The mark is removed through the field's first element, so a field with several elements is
    // handled once.
    if (&e->field->elems[0] == e) ext_remove(&e->field->ext, 24, 1);
  }
  // The screen's default transaction is written with an empty name. The importing side fills in
  // the default name of its own screen, which may differ.
  const std::string dflt = tm_screen_tran_name(screen);
  Out out{h, w};
  int rc = 0;
  // The list is newest first: walk it oldest first, in creation order.
  std::vector<tm_transaction *> mine;
  for (tm_transaction *t = state().transactions; t; t = t->next)
    if (t->screen == screen) mine.insert(mine.begin(), t);
  for (tm_transaction *t : mine) {
    // sm_tm_export_data works on the current transaction, so each one is made current in turn and
    // the former one is put back after the loop.
    state().current = t;
    out.letter('Z'), out.integer(t->mode), out.text(dflt == t->name ? "" : t->name), out.lf();
    if ((rc = sm_tm_export_data(h, w, all)) != 0) break;
  }
  state().current = was;
  out.letter('z');
  out.text(was && was->screen == screen && dflt != was->name ? was->name : "");
  out.lf();
  exe_set_current_screen(screen);
  return rc;
}

// Rebuilds the transactions through TM commands. For each 'Z' block it changes to the default
// transaction or starts the named one, runs the command for its mode and then reads the data. The
// first failure ends the loop.
int sm_tm_import_screen_data(void *h, tm_reader_fn rd, int) {
  if (!rd) return -1;
  scr_record *screen = exe_current_screen();
  const std::string dflt = tm_screen_tran_name(screen);
  In in{h, rd};
  int rc = 0, seen = 0;
  int c;
  while ((c = in.letter()) == 'Z') {
    ++seen;
    const long mode = in.integer();
    std::string name;
    in.text(&name), in.lf();
    if (!name.empty() && !one_word(name)) {
      rc = -1;
      break;
    }
    rc = run(name.empty() ? "change " + dflt : "start " + name);
    if (rc) break;
    // The mode number picks the command, so 2 runs copy_for_view and 4 runs copy_for_update. It
    // runs before the import, so the values from the stream come after its effect.
    const char *verb = mode == 0 ? "close" : mode == 1 ? "copy" : mode == 2 ? "copy_for_view" : mode == 4 ? "copy_for_update" : "";
    rc = run(verb);
    if (rc) break;
    if ((rc = sm_tm_import_data(h, rd, 0)) != 0) break;
  }
  // After a failure inside the loop c is still 'Z', so this end record is read just when the
  // blocks went through.
  if (c == 'z') {
    std::string name;
    in.text(&name), in.lf();
    if (name.empty()) name = dflt;
    // Without a 'Z' block there is nothing to return to, so no command is run. The name goes into
    // a command and is checked here too, after the default was filled in.
    if (!rc && seen) rc = one_word(name) ? run("change " + name) : -1;
  }
  return rc;
}

int sm_tm_export_data_fp(void) { return to_file([](FILE *f) { sm_tm_export_data(f, file_write, 0); }); }
int sm_tm_export_sv_data_fp(const char *sv) { return to_file([sv](FILE *f) { tm_export_sv(f, file_write, 0, sv); }); }
int sm_tm_export_tv_data_fp(const char *tv) { return to_file([tv](FILE *f) { tm_export_tv(f, file_write, 0, tv); }); }
// Passes 1 for all, where the other three file exports pass 0.
int sm_tm_export_screen_data_fp(void) {
  return to_file([](FILE *f) { sm_tm_export_screen_data(f, file_write, 1); });
}
// Takes a file written for the transaction, a server view or a table view, as those share one
// format. A screen file starts with 'Z', which import_walk refuses.
int sm_tm_import_data_fp(void) { return from_file([](FILE *f) { sm_tm_import_data(f, file_read, 0); }); }
int sm_tm_import_screen_data_fp(void) {
  return from_file([](FILE *f) { sm_tm_import_screen_data(f, file_read, 0); });
}
int sm_tm_import_sv_data_fp(const char *sv) { return from_file([sv](FILE *f) { tm_import_sv(f, file_read, sv); }); }
int sm_tm_import_tv_data_fp(const char *tv) { return from_file([tv](FILE *f) { tm_import_tv(f, file_read, tv); }); }

}  // extern "C"
