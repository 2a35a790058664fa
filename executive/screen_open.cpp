// Opening screens: by name, from memory, at positions; the screen-file
// reader; starting a screen and its entry and exit processing.
#include "executive/screen_open.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/message_box.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/reference_scan.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"
#include "screen/resident_forms.h"
#include "script/registry.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

using namespace fw::exe;

namespace {

constexpr int kScreenStarted = 768;
constexpr int kCursorQuery = 787;
constexpr int kMaxMemoryImage = 65520;
constexpr int kOkCancelWarning = 305;

// Keeps the open-name register for the duration of an open.
struct OpenNameScope {
  const char *saved;
  std::string name;
  explicit OpenNameScope(const char *n) : saved(windows().open_name), name(n ? n : "") {
    windows().open_name = name.c_str();
  }
  void set(const char *n) {
    name = n ? n : "";
    windows().open_name = name.c_str();
  }
  ~OpenNameScope() { windows().open_name = saved; }
};

void clear_requests() {
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
}

// Pushes a screen supplied in memory as a window at (row, col), or as the new
// base form when row is negative, and starts it.
int open_supplied(scr_record *s, int row, int col) {
  if (row < 0 || !exe_current_screen()) {
    while (exe_current_screen())
      if (exe_close_top(1) != 0) break;
    if (exe_current_screen()) return -1;
    s->sflags |= SF_FORM;
    if (row >= 0) exe_open_opts_viewport(row, col, 0, 0, 0, 0);
  }
  const char *keep_name = windows().open_name;
  std::string name = keep_name ? keep_name : "";
  if (exe_window_push(s, s, row < 0 ? 0 : row, col < 0 ? 0 : col, 1) != 0) return -5;
  if (!s->name && !name.empty()) s->name = sm_strdup(name.c_str());
  edit_name_index_build(s);
  if (edit_fldno_on("kov_menu", s)) s->sflags |= SF_MENU;
  if (!exe_opts_defer_get()) exe_screen_start(1);
  exe_opts_defer_clear();
  if (exe_current_screen() == s) s->sflags |= SF_JUST_OPENED;
  return 0;
}

int default_screen_func(int flags, const char *name) {
  reg_func_entry *row = reg_hook(DFLT_SCREEN_FUNC);
  return row ? reg_invoke(DFLT_SCREEN_FUNC, row, flags, const_cast<char *>(name ? name : "")) : 0;
}

void button_from_edit(scr_record *s, int type, int32_t &number, int32_t &occ) {
  number = occ = 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(&s->ext, type, &len);
  // Element number and occurrence, 16 bits each, big-endian.
  if (!d || len < 4) return;
  int32_t n = (d[0] << 8) | d[1];
  int32_t o = (d[2] << 8) | d[3];
  if (n >= 1 && n <= static_cast<int32_t>(s->n_elems) && s->elem_table[n - 1]->field->widget_type == WT_PUSH) {
    number = n;
    occ = o;
  }
}

// The name without the default screen-file extension when it carries that
// one; any other extension stays.
std::string without_screen_extension(const std::string &name) {
  const char *ext = cf_type_extension(CF_TYPE_SCREEN);
  char bare[FN_MAX + 1], again[FN_MAX + 1];
  if (!rt_make_file_name_into(bare, name.c_str(), nullptr, nullptr, FN_REMOVE_EXT) || name == bare) return name;
  if (!rt_make_file_name_into(again, bare, nullptr, ext, FN_ADD_EXT) || rt_name_compare(again, name.c_str()) != 0)
    return name;
  return bare;
}

}  // namespace

fw::exe::screen_source_fn fw::exe::set_screen_source(screen_source_fn fn) {
  screen_source_fn old = exe_st().screen_source;
  exe_st().screen_source = fn;
  return old;
}

extern "C" {

int exe_open_error(int code) {
  int number;
  switch (code) {
    case -7: number = SM_FILVER; break;
    case -4: number = SM_FRMERR; break;
    case -2: number = SM_NOFORM; break;
    case -1: number = SM_FRMDATA; break;
    default: number = SM_MALLOC;
  }
  const char *text = sm_msg_get(number);
  char fallback[32];
  if (!text) {
    std::snprintf(fallback, sizeof fallback, "<%d-%d>", (number >> 12) & 0xF, number & 0xFFF);
    text = fallback;
  }
  const char *name = windows().open_name;
  std::string shown = text;
  if (name && *name) shown += std::string(" (") + name + ")";
  sm_qui_msg(shown.c_str());
  return code == -6 ? -5 : code;
}

void exe_screen_func(int flags) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  const bool entry = flags & K_ENTRY;
  const int xform = inq(EXE_I_INXFORM);
  if (xform) {
    default_screen_func(flags, s->name);
    if ((xform & 4) || (s->sflags & SF_NOT_SHOWN)) return;
  }
  if (entry == bool(s->sflags & SF_ENTERED)) return;
  const int32_t serial = s->serial;
  const uint32_t saved = s->sflags & (SF_OPENING | SF_ENTRY_PENDING);
  s->sflags |= SF_ENTRY_PENDING;
  const bool quiet = s->sflags & SF_QUIET;
  if (entry) {
    s->sflags |= SF_ENTERED;
    // PENDING: script modules (the screen's module edit 40 is loaded) and the
    // transaction manager's event hook (op 5) once they exist.
    if (!xform && !quiet) default_screen_func(flags, s->name);
  } else {
    s->sflags &= ~SF_ENTERED;
  }
  int len = 0;
  const uint8_t *fn = ext_edit_data(&s->ext, entry ? ED_FE_CPROG : ED_CPROG, &len);
  if (fn && len > 0 && (!entry || (exe_current_screen() && exe_current_screen()->serial == serial))) {
    std::string name(reinterpret_cast<const char *>(fn), size_t(len));
    name.resize(std::strlen(name.c_str()));
    if (!name.empty()) {
      reg_func_entry *row = reg_lookup(SCREEN_FUNC, name.c_str());
      if (row) reg_invoke(SCREEN_FUNC, row, flags, s->name ? s->name : const_cast<char *>(""));
    }
  }
  if (!entry && !xform && !quiet && exe_current_screen() && exe_current_screen()->serial == serial)
    default_screen_func(flags, s->name);
  if (exe_window_alive(serial)) {
    for (scr_record *w = exe_top_screen(); w; w = w->next)
      if (w->serial == serial) w->sflags = (w->sflags & ~(SF_OPENING | SF_ENTRY_PENDING)) | saved;
  }
}

void exe_screen_start(int flag) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  const int32_t serial = s->serial;
  if (pi_notify_hook) pi_notify_hook(kScreenStarted, 0, s);
  button_from_edit(s, ED_DEFAULT_BUTTON, s->default_button_no, s->default_button_occ);
  button_from_edit(s, ED_CANCEL_BUTTON, s->cancel_button_no, s->cancel_button_occ);
  if (!(s->sflags & SF_QUIET)) {
    if (!inq(EXE_I_INXFORM)) {
      if (exe_open_hook_fn h = exe_open_hook(EXE_HOOK_EXECUTIVE)) h(EXE_OP_OPENED, nullptr);
    }
    int flags = K_ENTRY;
    if (exe_opts_webpost_get()) {
      exe_opts_webpost_clear();
      flags |= K_WEBPOST;
    }
    exe_screen_func(flags);
    if (exe_current_screen() != s && !exe_window_alive(serial)) return;
    if (exe_current_screen() == s && !inq(EXE_I_INXFORM) && (s->sflags & SF_ENTRY_PENDING)) sm_allget(flag);
  }
  scr_record *cur = exe_current_screen();
  if (cur && cur->serial == serial && !cur->cur_elem && cur->cursor_row == 0 && cur->cursor_col == 0) sm_home();
  if (exe_window_alive(serial)) s->sflags &= ~(SF_OPENING | SF_ENTRY_PENDING);
}

void exe_fill_kov_name(void) {
  scr_record *s = exe_current_screen();
  const char *open = windows().open_name;
  if (!s || !open) return;
  int n = edit_fldno_on("kov_name", s);
  if (n <= 0) return;
  std::string name = open;
  size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  name = without_screen_extension(name);
  const uint8_t b = s->elem_table[n - 1]->eflags[1];
  for (char &c : name)
    c = static_cast<char>((b & 0x2) ? std::toupper(static_cast<unsigned char>(c))
                          : (b & 0x4) ? std::tolower(static_cast<unsigned char>(c)) : c);
  sm_putfield(n, name.c_str());
}

int exe_screen_read(int row, int col, cfile *stream) {
  if (!stream) return -1;
  cf_file_header fh{};
  // Every failure is reported here, once; the callers only pass the code on.
  if (cf_read_file_header(stream, &fh) != 0 || !cf_type_matches(fh.file_type, CF_TYPE_SCREEN)) {
    cf_close(stream, 0);
    return exe_open_error(-1);
  }
  if (fh.lock_mode == 2) {
    cf_close(stream, 0);
    exe_open_error(-7);  // a locked file reads as one of another version to the user
    return -6;
  }
  if (fh.product_version >= 2048) {
    const char *m = sm_msg_get(SM_TOO_NEW_WARNING);
    char text[512];
    std::snprintf(text, sizeof text, m ? m : "%s", windows().open_name ? windows().open_name : "");
    if (sm_message_box(text, " ", kOkCancelWarning, "") != SM_IDOK) {
      cf_close(stream, 0);
      return -1;
    }
  }
  int pushed_serial = 0;
  int result = 0;
  bool closed = false;
  for (;;) {
    cf_record_header h{};
    if (cf_read_header(stream, &h) != 0) {
      result = -1;
      break;
    }
    const int hs = fw::records::header_size(h);
    if (h.length < hs) {
      result = -1;  // a length shorter than its own header is damage
      break;
    }
    if (h.type == CF_END_RECORD) {
      cf_close(stream, 0);
      closed = true;
      scr_record *s = exe_current_screen();
      if (!s || !pushed_serial) {
        result = pushed_serial ? -4 : -1;
        break;
      }
      int finished = ffile_finish_fields();
      if (finished != 0) {
        result = finished;
        break;
      }
      edit_name_index_build(s);
      if (edit_fldno_on("kov_menu", s)) s->sflags |= SF_MENU;
      if (!exe_opts_defer_get()) exe_screen_start(1);
      if (exe_current_screen() == s) s->sflags |= SF_JUST_OPENED;
      break;
    }
    if (h.type == 32) {
      exe_ctrl_record_context ctx{stream, h.count};
      exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE);
      result = hook ? hook(EXE_OP_SCREEN_CTRLS, &ctx) : 0;
    } else {
      ffile_read_context ctx{stream, &h, static_cast<int>(h.length - hs), fh.file_type,
                             fh.product_version, row, col};
      scr_record *before = exe_current_screen();
      result = ffile_read_section(&ctx);
      if (h.type == 1 && result == 0 && exe_current_screen() != before)
        pushed_serial = exe_current_screen()->serial;
    }
    if (result != 0) break;
    if (h.type != 30 && cf_seek(stream, h.start + h.length, SEEK_SET) < 0) {
      result = -1;
      break;
    }
  }
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
  exe_opts_webpost_clear();
  exe_opts_defer_clear();
  if (result == 0) return 0;
  if (!closed) cf_close(stream, 0);
  if (pushed_serial && exe_window_alive(pushed_serial)) sm_close_window();
  int code = exe_open_error(result);
  return pushed_serial ? -3 : code;
}

int exe_screen_read_with(cfile *stream, int row, int col, const char *name) {
  OpenNameScope scope(name);
  return exe_screen_read(row, col, stream);
}

int sm_r_window(const char *name, int row, int col) {
  if (!name || !*name) return -1;
  OpenNameScope scope(name);
  int result;
  if (ffile_resident_check(name, row) == 1) {
    // A resident screen reopens from the record kept when it closed.
    result = ffile_resident_open(name, row, col);
    if (result != 0) result = exe_open_error(result);
  } else if (scr_record *s = exe_st().screen_source ? exe_st().screen_source(name) : nullptr) {
    result = open_supplied(s, row, col);
    if (result != 0) exe_open_error(result);
  } else {
    // The file search: the memory form table, the open libraries, then the
    // directories of the start path and SMPATH.
    cfile *stream = cf_open_object(name, CF_TYPE_SCREEN, CF_MODE_READ);
    if (!stream) {
      result = exe_open_error(-2);
    } else {
      char stored[CF_NAME_MAX + 1];
      if (cf_name(stream, 0, stored)) scope.set(stored);
      result = exe_screen_read(row, col, stream);
    }
  }
  clear_requests();
  return result;
}

int sm_d_window(const void *image, int row, int col) {
  if (!image) return -1;
  cfile *stream = cf_open_memory_data(image, kMaxMemoryImage);
  if (!stream) return -1;
  return exe_screen_read(row, col, stream);
}

int sm_r_form(const char *name) { return sm_r_window(name, -1, -1); }

void exe_cursor_rowcol(int *row, int *col) {
  if (pi_notify_hook) pi_notify_hook(kCursorQuery, 0, nullptr);
  int r = 0, c = 0;
  scr_record *s = exe_current_screen();
  if (s) {
    if (s->cur_elem && (s->sflags & SF_MENU)) {
      if (windows().submenu_count) {
        r = s->cur_elem->row - 1;
        c = s->cur_elem->col + s->cur_elem->field->length;
      } else {
        r = s->cur_elem->row + 1;
        c = s->cur_elem->col;
      }
    } else {
      r = s->cursor_row + 1;
      c = s->cursor_col;
    }
    r += s->win_row == 255 ? 0 : s->win_row;
    c += s->win_col == 255 ? 0 : s->win_col;
  }
  if (row) *row = r < 0 ? 0 : r;
  if (col) *col = c < 0 ? 0 : c;
}

int sm_r_at_cur(const char *name) {
  int r, c;
  exe_cursor_rowcol(&r, &c);
  return sm_r_window(name, r, c);
}

int exe_open_at_spec(const char **text, int flags) {
  const char *p = txt_skip_space(text && *text ? *text : "");
  int v[6] = {-1, -1, -1, -1, -1, -1}, sign[6] = {0, 0, 0, 0, 0, 0};
  if (*p == '(') {
    const char *q = p;
    if (txt_scan_position_list(&q, v, sign, 0, 0, 6) >= 0) p = txt_skip_space(q);
  }
  if (text) *text = p;
  if (!*p) {
    clear_requests();
    return -1;
  }
  std::string name(p);
  if (name.size() > 263) name.resize(263);
  scr_record *cur = exe_current_screen();
  if (sign[0] && cur && v[0] >= 0) {
    int r = v[0] * sign[0] + (cur->win_row == 255 ? 0 : cur->win_row) + 1;
    if (r < 1) r = 1;
    if (!pi_notify_hook && r > exe_display_lines()) r = exe_display_lines();
    v[0] = r;
  }
  if (sign[1] && cur && v[1] >= 0) {
    int c = v[1] * sign[1] + (cur->win_col == 255 ? 0 : cur->win_col) + 1;
    if (c < 1) c = 1;
    if (!pi_notify_hook && c > exe_display_cols()) c = exe_display_cols();
    v[1] = c;
  }
  for (int i = 2; i < 6; ++i)
    if (v[i] < 0 || sign[i] < 0) v[i] = 0;
  int result;
  if (v[0] >= 0 && v[1] >= 0) {
    int row = v[0] ? v[0] - 1 : 0, col = v[1] ? v[1] - 1 : 0;
    exe_open_opts_viewport(row, col, v[2], v[3], v[4], v[5]);
    result = (flags & 2) ? sm_r_window(name.c_str(), -1, -1) : sm_r_window(name.c_str(), row, col);
  } else {
    result = (flags & 2) ? sm_r_window(name.c_str(), -1, -1) : sm_r_at_cur(name.c_str());
  }
  if (result != 0) clear_requests();
  return result;
}

}  // extern "C"
