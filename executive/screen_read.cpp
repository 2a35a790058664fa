// The screen-file reader: a compiled screen from an open stream onto the
// window stack (header checks, the record loop and its dispatch, the end
// processing); starting a screen, its entry and exit processing, open errors
// and the window title.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/option_menus.h"
#include "display/display.h"
#include "display/message_box.h"
#include "display/tab_decks.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/screen_hooks.h"
#include "executive/screen_open.h"
#include "executive/screen_upkeep.h"
#include "executive/scroll_arrays.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/form_format.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_screen.h"
#include "screen/object_ids.h"
#include "script/vorl_call.h"
#include "screen/texts_boxes.h"
#include "script/registry.h"

using namespace fw::exe;

namespace {

constexpr int kOkCancelWarning = 305;  // OK and Cancel, warning icon, Cancel the default
constexpr int kTitleEdit = 36;
constexpr int kScreenModule = 40;  // VORLTEXT: a source line of the screen's script module
constexpr uint32_t kDecksToLayOut = 0x20000000;  // tab decks wait for their layout

int default_screen_func(int flags, const char *name) {
  reg_func_entry *row = reg_hook(DFLT_SCREEN_FUNC);
  return row ? reg_invoke(DFLT_SCREEN_FUNC, row, flags, const_cast<char *>(name ? name : "")) : 0;
}

// The default or cancel button named by a screen edit: a push button's
// element number and occurrence, 16 bits each.
void button_from_edit(scr_record *s, int type, int32_t &number, int32_t &occ) {
  number = occ = 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(&s->ext, type, &len);
  if (!d || len < 4) return;
  int32_t n = (d[0] << 8) | d[1];
  int32_t o = (d[2] << 8) | d[3];
  if (n < 1 || n > static_cast<int32_t>(s->n_elems) || !s->elem_table[n - 1]) return;
  if (s->elem_table[n - 1]->field->widget_type != WT_PUSH) return;
  number = n;
  occ = o;
}

// A screen file of another type that reads as a screen: reports while the
// report writer is there, screens with splitters while the splitter
// component is, service screens while the service hook is.
bool screen_type_accepted(int type) {
  if (cf_type_matches(type, CF_TYPE_SCREEN)) return true;
  return type == CF_TYPE_SERVICE && screen_service_hook;
}

// The newer-file question; true to go on.
bool newer_file_accepted(const char *name) {
  char text[512];
  std::snprintf(text, sizeof text, msg_format(SM_TOO_NEW_WARNING, "s", "%s"), name ? name : "");
  return sm_message_box(text, " ", kOkCancelWarning, "") == SM_IDOK;
}

// Every element the field table promised was given by a field record.
bool elements_complete(const scr_record *s) {
  for (uint32_t i = 0; i < s->n_elems; ++i)
    if (!s->elem_table[i]) return false;
  return true;
}

// What the record loop keeps between records.
struct ReadState {
  const cf_file_header *file;
  int row, col;
  int pushed_serial = 0;  // the window the screen record pushed
  bool pushed_window = false;  // over another screen (not as the base form)
  bool indexed = false;   // the field-name index was built ahead of the end
  bool wrapped = false;   // older word-wrapped fields were converted
};

// Steps before a record is dispatched: older word wrap, and the field-name
// index once the field records are behind (the first record above 20 other
// than 27).
int before_record(ReadState &rs, int type) {
  if (!rs.wrapped && type >= 20) {
    // Older files mark word wrap on the fields alone; a newer one gives its
    // word-wrapped arrays scroll settings, and those that have none by now
    // are set up the same way, before the values of record 22 arrive.
    rs.wrapped = true;
    wrap_screen_setup();
  }
  if (!rs.indexed && type > 20 && type != FF_TEXT_EDITS) {
    scr_record *s = exe_current_screen();
    if (s && rs.pushed_serial && elements_complete(s)) {
      rs.indexed = true;
      edit_name_index_build(s);
      edit_ind_init_screen();
    }
  }
  return 0;
}

// A record of a type the reader does not know: the foreign-record hook's,
// else skipped.
int foreign_record(cfile *stream, const cf_record_header *h) {
  exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_SCREEN_OPEN);
  if (!hook) return 0;
  ffile_hook_record record{stream, h};
  return hook(h->type, &record);
}

int dispatch(ReadState &rs, cfile *stream, const cf_record_header &h, int header_size) {
  if (h.type == FF_CONTROLS) {
    exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE);
    if (!hook) return foreign_record(stream, &h);
    exe_ctrl_record_context ctx{stream, h.count};
    return hook(EXE_OP_SCREEN_CTRLS, &ctx);
  }
  if (!ffile_known_record(h.type)) return foreign_record(stream, &h);
  ffile_read_context ctx{stream, &h, static_cast<int>(h.length - header_size), rs.file->file_type,
                         rs.file->product_version, rs.row, rs.col};
  // The screen record pushes a window: known by its new serial, as a new
  // form may take the very record address of the form it replaced.
  const int32_t before = exe_current_screen() ? exe_current_screen()->serial : 0;
  int rc = ffile_read_section(&ctx);
  scr_record *now = exe_current_screen();
  if (h.type == FF_SCREEN && rc == 0 && now && now->serial != before) {
    rs.pushed_serial = now->serial;
    rs.pushed_window = rs.row >= 0 && now->next;
  }
  return rc;
}

// After the end record (the stream is closed): tab decks, the name index,
// the menu-screen flag, colours and fields, presentation geometry and older
// fonts, the editor's notice, and the start. 0 or the code of a failure.
int end_of_screen(ReadState &rs) {
  scr_record *s = exe_current_screen();
  if (!s || !rs.pushed_serial) return rs.pushed_serial ? -4 : -1;
  // A field table that promised elements no record gave is damage.
  if (!elements_complete(s)) return -1;
  if (s->sflags & kDecksToLayOut)
    for (obj_box *b = s->boxes; b; b = b->next)
      if (b->bflags & BF_DECK) tab_layout_deck(b);
  if (!rs.indexed) edit_name_index_build(s);
  if (edit_fldno_on("kov_menu", s)) s->sflags |= SF_MENU;
  scr_colors_refresh(s);
  if (int rc = ffile_finish_fields()) return rc;
  // A screen kept without presentation geometry loses what it still had.
  if (s->wkind == 1) {
    obj_pi_geometry_clear(OBJ_SCREEN, s, nullptr);
    scr_walk(s, obj_pi_geometry_clear, nullptr);
  }
  if (rs.file->product_version < FF_V_OLD_FONTS) {
    obj_font_from_pi(OBJ_SCREEN, s, nullptr);
    scr_walk(s, obj_font_from_pi, nullptr);
  }
  if (exe_editor_hook && (inq(EXE_I_INXFORM) & 8)) exe_editor_hook(EDITOR_OP_READ, rs.file->product_version, s);
  if (!exe_opts_defer_get()) exe_screen_start(1);
  if (exe_current_screen() == s) s->sflags |= SF_JUST_OPENED;
  return 0;
}

void clear_open_options() {
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
  exe_opts_webpost_clear();
  exe_opts_defer_clear();
}

// Appends `piece` to a title of at most 255 characters.
void title_add(char *out, const char *piece) {
  const size_t have = std::strlen(out);
  if (!piece || have >= 255) return;
  std::strncat(out, piece, 255 - have);
}

}  // namespace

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
  // The first screen of the run: start-up says it on standard error.
  if (exe_top_screen() || !msg_start_failure_hook || !msg_start_failure_hook(shown.c_str()))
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
  ScreenHold hold(s);
  const int32_t serial = s->serial;
  const uint32_t saved = s->sflags & (SF_OPENING | SF_ENTRY_PENDING);
  s->sflags |= SF_ENTRY_PENDING;
  const bool quiet = s->sflags & SF_QUIET;
  const char *name = s->name ? s->name : "";
  // The last step: the opening marks as they were before.
  auto restore_marks = [&] {
    if (!exe_window_alive(serial)) return;
    for (scr_record *w = exe_top_screen(); w; w = w->next)
      if (w->serial == serial) w->sflags = (w->sflags & ~(SF_OPENING | SF_ENTRY_PENDING)) | saved;
  };
  if (entry) {
    if (prop_compat_flags() & APP_SCROLLING_MERGE) s->sflags |= SF_OPENING;
    if (exe_event_hook) exe_event_hook(EXE_EV_SCREEN, 0, const_cast<char *>(name), 0);
    s->sflags |= SF_ENTERED;
    if (tm_object_hook) tm_object_hook(TM_OBJ_SCREEN_FUNC, flags, 0, 0, s);
    if (!(flags & K_EXPOSE) && ext_edit_find(&s->ext, kScreenModule)) {
      // The screen's own script module starts with the screen.
      vorl_screen_module(ext_edits_of(&s->ext));
      if (!exe_window_alive(serial)) return;
      if (exe_current_screen() != s) {
        restore_marks();
        return;
      }
    }
    // The transaction manager starts the screen's default transaction (an
    // expose is told by the window selection itself).
    if (tm_object_hook && !(flags & K_EXPOSE)) tm_object_hook(TM_OBJ_SCREEN, flags, 0, 0, const_cast<char *>(name));
    if (!xform && !quiet) {
      if (bridge_screen_hook) bridge_screen_hook(BRIDGE_SCREEN_BEFORE, s, flags);
      default_screen_func(flags, s->name);
    }
  } else {
    if (exe_event_hook) exe_event_hook(EXE_EV_SCREEN, 1, const_cast<char *>(name), 0);
    s->sflags &= ~SF_ENTERED;
  }
  int len = 0;
  const uint8_t *fn = ext_edit_data(&s->ext, entry ? ED_FE_CPROG : ED_CPROG, &len);
  if (fn && len > 0 && (!entry || (exe_current_screen() && exe_current_screen()->serial == serial))) {
    std::string own(reinterpret_cast<const char *>(fn), size_t(len));
    own.resize(std::strlen(own.c_str()));
    if (!own.empty()) {
      reg_func_entry *row = reg_lookup(SCREEN_FUNC, own.c_str());
      if (row) reg_invoke(SCREEN_FUNC, row, flags, s->name ? s->name : const_cast<char *>(""));
    }
  }
  if (!entry && !xform && !quiet && exe_current_screen() && exe_current_screen()->serial == serial) {
    default_screen_func(flags, s->name);
    if (bridge_screen_hook && exe_window_alive(serial)) bridge_screen_hook(BRIDGE_SCREEN_AFTER, s, flags);
  }
  restore_marks();
}

void exe_screen_start(int flag) {
  scr_record *s = exe_current_screen();
  if (!s) return;
  const int32_t serial = s->serial;
  if (pi_notify_hook) pi_notify_hook(PI_N_SCREEN_OPEN, 0, s);
  button_from_edit(s, ED_DEFAULT_BUTTON, s->default_button_no, s->default_button_occ);
  button_from_edit(s, ED_CANCEL_BUTTON, s->cancel_button_no, s->cancel_button_occ);
  if (splitter_hook) splitter_hook(SPLIT_OP_SCREEN_START, 0, s);
  if (rw_hook) rw_hook(RW_OP_SCREEN_START, 1, s);
  if (!(s->sflags & SF_QUIET)) {
    mline_update_status();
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
  if (cur) disp_place_cursor(cur);
  if (cur && cur->serial == serial && !cur->cur_elem && cur->cursor_row == 0 && cur->cursor_col == 0) {
    sm_home();
    exe_view_keep_cursor();
  }
  if (exe_window_alive(serial)) {
    for (obj_box *b = s->boxes; b; b = b->next) scr_box_style_from_edit(b);
    menu_optmnu_prebuild(s);
    if (rw_hook) rw_hook(RW_OP_SCREEN_START, 0, s);
    s->sflags &= ~(SF_OPENING | SF_ENTRY_PENDING);
  }
  if (splitter_hook && sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) != 1)
    splitter_hook(SPLIT_OP_SCREEN_START, 1, exe_current_screen());
}

int exe_screen_read(int row, int col, cfile *stream) {
  if (!stream) return -1;
  cf_file_header fh{};
  // A header that is no screen's is reported here, once, as damage: the
  // callers only pass the code on.
  if (cf_read_file_header(stream, &fh) != 0 || !screen_type_accepted(fh.file_type)) {
    cf_close(stream, 0);
    return exe_open_error(-1);
  }
  if (fh.lock_mode == 2) {
    cf_close(stream, 0);
    exe_open_error(-7);  // a locked file reads as one of another version to the user
    return -6;
  }
  if ((fh.product_version >> 8) > FF_MAJOR_KNOWN && !newer_file_accepted(windows().open_name)) {
    cf_close(stream, 0);
    return -1;
  }
  ReadState rs{&fh, row, col};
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
      result = end_of_screen(rs);
      break;
    }
    if ((result = before_record(rs, h.type)) != 0) break;
    if ((result = dispatch(rs, stream, h, hs)) != 0) break;
    // The screen's edit list is read exactly; every other reader may leave
    // bytes it does not know, which are skipped.
    if (h.type != FF_SCREEN_EDITS && cf_seek(stream, h.start + h.length, SEEK_SET) < 0) {
      result = -1;
      break;
    }
  }
  clear_open_options();
  if (result == 0) return 0;
  if (!closed) cf_close(stream, 0);
  // A half-read screen goes again, a base form too (nothing opens); -3
  // tells that a window over another screen could not be opened.
  if (rs.pushed_serial && exe_window_alive(rs.pushed_serial)) sm_close_window();
  int code = exe_open_error(result);
  return rs.pushed_window ? -3 : code;
}

void exe_window_title(scr_record *s, char *out) {
  if (!out) return;
  out[0] = '\0';
  if (!s) return;
  if (!(s->sflags & SF_NOT_SHOWN)) {
    int len = 0;
    const uint8_t *d = ext_edit_data(&s->ext, kTitleEdit, &len);
    if (d && len > 0) {
      std::string t(reinterpret_cast<const char *>(d), static_cast<size_t>(len));
      title_add(out, t.c_str());
    }
    return;
  }
  // In design mode: the screen's name and where the editor says it is from.
  title_add(out, s->name);
  if (!exe_editor_hook) return;
  exe_editor_title answer{s, -1, 0};
  const int from = exe_editor_hook(EDITOR_OP_TITLE, 0, &answer);
  if (from == 1) {
    title_add(out, "@");
    title_add(out, "[Repository]");
  } else if (from == 0 && answer.library != -1) {
    if (klib *lib = lib_by_number(answer.library)) {
      title_add(out, "@");
      title_add(out, lib->open_name);
    }
  }
  if (from >= 0 && answer.read_only) title_add(out, " (Read-Only)");
}

}  // extern "C"
