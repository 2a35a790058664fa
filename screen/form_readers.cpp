// Form file section readers.
#include "display/zoom.h"
#include "display/grid_descriptor.h"
#include "display/menus.h"
#include "screen/form_readers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/chart_props.h"
#include "display/display.h"
#include "display/option_menus.h"
#include "display/scales.h"
#include "display/tab_cards.h"
#include "executive/amounts.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/keys.h"
#include "executive/modal_state.h"
#include "executive/screen_open.h"
#include "executive/screen_upkeep.h"
#include "executive/window_stack.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "screen/component_hooks.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/form_format.h"
#include "screen/notify.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_screen.h"
#include "screen/resident_forms.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"
#include "script/vorl_call.h"

namespace {

// The text of a string edit, empty when the list has none.
std::string edit_string(ext_node *const *list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  if (!d || len <= 0) return std::string();
  return std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), size_t(len)));
}

using bytes = std::vector<uint8_t>;

// The record's content, read whole; false on a short read or a bad length.
bool read_content(cfile *s, const cf_record_header *h, bytes &out) {
  long n = h->length - fw::records::header_size(*h);
  if (n < 0 || n > (1L << 24)) return false;
  out.assign(static_cast<size_t>(n), 0);
  return n == 0 || cf_read(s, out.data(), static_cast<int>(n)) == n;
}

// A bounded reader over a byte buffer.
struct cursor {
  const uint8_t *p, *end;
  long left() const { return end - p; }
  bool u8(int &v) {
    if (left() < 1) return false;
    v = *p++;
    return true;
  }
  bool u16(int &v) {
    if (left() < 2) return false;
    v = fw::be::get_u16(p);
    p += 2;
    return true;
  }
};

// Length of a well-formed edit area at p (its records and the zero byte),
// or -1 when it runs past `end`.
long edit_area_length(const uint8_t *p, const uint8_t *end) {
  const uint8_t *q = p;
  while (q < end && *q) {
    if (*q < 2 || end - q < *q) return -1;
    q += *q;
  }
  return q < end ? q + 1 - p : -1;
}

int put_edits(ext_node **list, const uint8_t *area, long len) {
  if (len <= 1) return 0;
  return ext_edits_replace(list, area, static_cast<int>(len)) == 0 ? 0 : -5;
}

scr_record *current() { return exe_current_screen(); }

// Screen-function flags and the reload mark the executive keeps on screens.
constexpr int kExposeOther = 0x100 + 5;   // exposure by another screen: 261
constexpr int kExposeExit = 0x100 + 0x10;  // exit on exposure: 272
constexpr uint32_t kReloadPending = 0x1000000;

fld_element *element_at(scr_record *s, int number) {
  if (!s || number < 1 || static_cast<uint32_t>(number) > s->n_elems) return nullptr;
  return s->elem_table[number - 1];
}

// Takes the layout edit out of a field's edit area into the templates.
void apply_layout_edit(bytes &area, fld_element &te, fld_record &tf, ext_node **tmpl_ext) {
  size_t at = 0;
  while (at < area.size() && area[at]) {
    if (area[at + 1] == FF_LAYOUT_EDIT) break;
    at += area[at];
  }
  if (at >= area.size() || !area[at]) return;
  int len = area[at];
  uint8_t b[FF_LAYOUT_LEN] = {};
  // Shorter forms by their length byte; lengths in between read as the long form.
  int take = len == 3 || len == 6 || len == 8 || len == 9 ? len : FF_LAYOUT_LEN;
  for (int k = 0; k < take && at + k < area.size(); ++k) b[k] = area[at + k];
  te.eflags[3] = b[2] & 0x0F;
  if (len >= 6 && b[3]) {
    auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
    if (sh) {
      sh->max_length = b[3];
      sh->incr = b[4];
      sh->flags = b[5];
      ext_add(tmpl_ext, &sh->node);
    }
  }
  if (len >= 8) tf.tag_bits = static_cast<uint16_t>((tf.tag_bits & ~FLD_HIDDEN_MASK) | ((b[6] >> 6) << 14));
  if (len >= 9) tf.widget_type = b[8];
  if (len >= 10 && (b[9] & 0x80)) {
    ext_node *n = ext_new(EXT_LISTBOX, sizeof(ext_node) + 1);
    if (n) {
      *reinterpret_cast<uint8_t *>(n + 1) = b[9] & 0x7F;
      ext_add(tmpl_ext, n);
    }
  }
  area.erase(area.begin() + static_cast<long>(at), area.begin() + static_cast<long>(at + len));
}

int read_one_field(scr_record *s, cursor &c, int version) {
  const uint8_t *start = c.p;
  if (c.left() < 13) return -1;
  int len = fw::be::get_u16(start), n = start[2];
  if (len < 13 + 2 * n || len > c.left()) return -1;
  c.p += len;
  fld_record tf{};
  fld_element te{};
  te.row = start[5];
  te.col = start[6];
  te.attr = te.shown_attr = fw::be::get_u16(start + 7);
  te.eflags[0] = start[10];
  te.eflags[1] = start[11];
  te.eflags[2] = start[12];
  te.field = &tf;
  tf.kind = OBJ_FIELD;
  tf.length = start[9];
  tf.n_elems = static_cast<uint8_t>(n);
  const uint8_t *nums = start + 13;
  bytes area(nums + 2 * n, start + len);
  if (version <= FF_V_OLD) {
    if (version == FF_V_OLD) area.resize(area.size() >= 3 ? area.size() - 3 : 0);
    if (te.eflags[0] & 0x08) {
      te.eflags[0] &= ~0x08;
      te.eflags[2] |= 0x40;
    } else {
      te.eflags[2] &= ~0x40;
    }
  }
  if (!area.empty()) {
    long alen = edit_area_length(area.data(), area.data() + area.size());
    if (alen < 0) return -1;
    area.resize(static_cast<size_t>(alen));
  }
  ext_node *tmpl_ext = nullptr;
  if (version > FF_V_OLD && !area.empty()) apply_layout_edit(area, te, tf, &tmpl_ext);
  tf.ext = tmpl_ext;
  if (ext_find(&tf.ext, EXT_SHIFT)) tf.tag_bits |= 0x0001;
  if (ext_find(&tf.ext, EXT_LISTBOX)) tf.tag_bits |= 0x0100;
  te.eflags[0] &= ~0x60;
  if (tf.widget_type && (te.eflags[1] & 0x01)) {
    te.eflags[1] &= ~0x01;
    te.eflags[2] &= ~0x02;
  }
  for (int k = 0; k < n; ++k) {
    int number = fw::be::get_u16(nums + 2 * k);
    bool twice = false;  // one number given to two elements of this field
    for (int j = 0; j < k && !twice; ++j) twice = fw::be::get_u16(nums + 2 * j) == number;
    if (number < 1 || static_cast<uint32_t>(number) > s->n_elems || s->elem_table[number - 1] || twice) {
      ext_free_chain(tmpl_ext);
      return -1;
    }
  }
  int rs = start[3], cs = start[4];
  size_t edit_bytes = area.size() > 1 ? area.size() : 0;
  fld_element *first = n ? scr_field_from_template(&te, rs, cs, edit_bytes) : nullptr;
  ext_free_chain(tmpl_ext);
  // A field that cannot be made (none of its elements given, or no memory)
  // fails the record as bad data. The fields made so far stay in the
  // element table, which is how the close finds and frees them.
  if (!first) return -1;
  fld_record *f = first->field;
  f->screen = s;
  f->kind = OBJ_FIELD;
  f->widget_type = tf.widget_type;
  if (put_edits(&f->ext, area.data(), static_cast<long>(area.size())) != 0) {
    fld_free_record(f);
    return -5;
  }
  for (int k = 0; k < n; ++k) {
    fld_element &e = f->elems[k];
    e.number = fw::be::get_u16(nums + 2 * k);
    s->elem_table[e.number - 1] = &e;
    e.eflags[1] &= ~0x80;
    scr_mark_element(&e);
  }
  f->state_flags |= FS_REDISPLAY;
  s->sflags |= SF_REDISPLAY;
  s->name_index_count = -1;
  return 0;
}

// Stores every shown occurrence of a field again, so that its null display,
// edit mask or date format applies to the value read from the file; an
// occurrence that cannot be read is stored empty.
void restore_field_values(fld_record *f) {
  if (!ext_edit_data(&f->ext, ED_NULLFLD, nullptr) && !ext_edit_data(&f->ext, ED_EDITMASK, nullptr) &&
      !ext_edit_data(&f->ext, ED_SDATETIME, nullptr))
    return;
  for (int k = 0; k < f->n_elems; ++k) {
    const int n = f->elems[k].number;
    const char *now = sm_fptr(n);
    std::string text = now ? now : "";
    sm_putfield(n, text.c_str());
  }
}

// A continuous-update field (a positive number of seconds in its edit)
// starts its timer, unless one of the engine's own windows holds the input.
void start_field_timer(scr_record *s, fld_record *f) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_CONT_UPDATE, &len);
  if (!d || len <= 0 || exe_modal_input_word()) return;
  std::string text(reinterpret_cast<const char *>(d), static_cast<size_t>(len));
  const int seconds = std::atoi(text.c_str());
  if (seconds > 0) key_field_timer_set(s->serial, f->elems[0].number, seconds);
}

// Puts a template (a new record is made from it) or a kept screen record
// (reused as it is) on the executive's window stack at row and column.
scr_record *push_screen(scr_record *tmpl, int row, int col) {
  scr_record *s = tmpl;
  const bool kept = tmpl->name != nullptr;
  if (!kept) {
    s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
    if (!s) return nullptr;
    s->sflags2 = tmpl->sflags2;
    s->wkind = tmpl->wkind;
  } else {
    s->sflags |= SF_CHANGED_WHOLE;
  }
  if (exe_window_push(tmpl, s, row, col, kept ? 1 : 0) != 0) {
    if (!kept) {
      obj_teardown(s);
      sm_ffree(s);
    }
    return nullptr;
  }
  // A new window is cleared in its background at the next display.
  if (!kept) disp_defer_window_clear(s);
  return s;
}

// Ends the current screen as the executive does before a window opens over
// it: the exit checks of its group, grid and tab card, its fields stored into
// their local data blocks and its exit processing. The window-open options
// of the window about to open are kept aside meanwhile, so that a window the
// exit processing opens does not take them.
void end_current_for_window() {
  scr_record *cur = current();
  if (!cur) return;
  const int32_t serial = cur->serial;
  void *opts = exe_opts_save();
  exe_opts_viewport_clear();
  exe_opts_sibling_clear();
  grp_exit_toward(kExposeOther, 1, nullptr);
  // What the exit checks ran (a message and its keys) may have closed the
  // screen: then nothing of it is left to end.
  if (exe_window_alive(serial) && current() == cur) {
    // A screen whose blocks are still to be reloaded has nothing to store.
    if (!(cur->sflags & kReloadPending)) sm_lstore();
    std::string name = cur->name ? cur->name : "";
    exe_tell_screen_event(kExposeExit, name.c_str());
    if (exe_screen_func_mode() == 1 && exe_window_alive(serial)) exe_screen_func(kExposeExit);
  }
  if (opts) exe_opts_restore(opts);
}

// Frees everything a screen record holds (not the record itself), in the
// order the neighbours expect: they are told after the objects went and
// before the object ids and extension records go.
void free_contents(scr_record *s) {
  s->cur_elem = nullptr;
  s->cur_group = nullptr;
  s->cur_grid = nullptr;
  while (obj_table_view *t = scr_tview_first(s)) tv_free(t);
  for (obj_box *b = s->boxes; b; b = b->next) b->bflags &= ~BF_LAYOUT;
  while (s->boxes) scr_box_free(s->boxes);
  while (grp_sync *y = scr_sync_first(s)) grp_sync_free(y);
  menu_optmnu_drop_all(s);
  for (uint32_t i = s->n_elems; i-- > 0;) {
    fld_element *e = s->elem_table[i];
    if (e && e == &e->field->elems[0]) {
      fld_record *f = e->field;
      for (int k = 0; k < f->n_elems; ++k)
        if (f->elems[k].number >= 1 && static_cast<uint32_t>(f->elems[k].number) <= s->n_elems)
          s->elem_table[f->elems[k].number - 1] = nullptr;
      fld_free_record(f);
    }
  }
  sm_ffree(s->elem_table);
  s->elem_table = nullptr;
  s->n_elems = 0;
  while (s->n_groups > 1) grp_delete(s->group_table[1]);
  sm_ffree(s->group_table);
  s->group_table = nullptr;
  s->n_groups = 0;
  edit_name_index_free(s);
  if (s->ctrl_table) {
    // The executive owns the table; without its hook it is freed here.
    if (exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE)) hook(EXE_OP_FREE_CTRLS, s);
    if (s->ctrl_table) exe_free_ctrls(s->ctrl_table);
    s->ctrl_table = nullptr;
  }
  sm_ffree(s->name);
  s->name = nullptr;
  while (s->texts) scr_display_text_free(s->texts);
  if (rw_hook) rw_hook(RW_OP_FREEING, 0, s);
  if (screen_service_hook) screen_service_hook(SCREEN_SERVICE_FREED, 0, s);
  if (splitter_hook) splitter_hook(SPLIT_OP_SCREEN_FREED, 0, s);
  obj_teardown(s);
  // The screen's popup, bar and menu scripts go with it.
  menu_form_closed(s);
  if (ext_node *menus = ext_find(&s->ext, EXT_MENU)) menu_release_for_object(menus);
  ext_free_chain(s->ext);
  s->ext = nullptr;
}

// The element whose cells hold (row, column), or null.
fld_element *element_on(scr_record *s, int row, int col) {
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e->row == row && col >= e->col && col < e->col + e->field->length) return e;
  }
  return nullptr;
}

// Forms older than 1536 kept the texts of a screen as they were painted,
// over its fields too: the parts over a data field go into its value, the
// parts over another widget become texts laid over it (hidden 3), the rest
// display texts; parts that are only blanks need none.
int place_older_text(scr_record *s, int row, int col, uint32_t attr, const std::string &text) {
  const int n = static_cast<int>(text.size());
  for (int at = 0; at < n;) {
    fld_element *e = element_on(s, row, col + at);
    int end = at + 1;
    while (end < n && element_on(s, row, col + end) == e) ++end;
    const std::string part = text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at));
    if (e && e->field->widget_type == WT_DATA && e->text) {
      std::memcpy(e->text + (col + at - e->col), part.data(), part.size());
      scr_mark_element(e);
    } else if (part.find_first_not_of(' ') != std::string::npos) {
      obj_display_text *t =
          scr_display_text_new(s, row, col + at, static_cast<int>(part.size()), attr, part.c_str());
      if (!t) return -5;
      if (e) t->hidden = 3;
    }
    at = end;
  }
  return 0;
}

// A deck's cards follow its flags: a count, then each card's element index.
// The decks are laid out once the whole screen is read.
int read_deck_cards(scr_record *s, obj_box *box, cursor &c) {
  if (!tab_deck_get(box)) return -1;
  int n;
  if (!c.u16(n)) return 0;
  const uint32_t held = s->sflags & SF_DECK_HOLD;
  s->sflags |= SF_DECK_HOLD;
  int rc = 0;
  for (int k = 0; k < n && rc == 0; ++k) {
    int index;
    fld_element *e = c.u16(index) ? element_at(s, index + 1) : nullptr;
    if (!e || tab_insert_card(box, e->field, -1) < 0) rc = -1;
  }
  s->sflags = (s->sflags & ~SF_DECK_HOLD) | held;
  return rc;
}

// The screens held by their users (few: one per nested command or control
// string), each with its count and whether it was closed meanwhile.
struct Hold {
  scr_record *screen;
  int count;
  bool closed;
};
std::vector<Hold> &holds() {
  static std::vector<Hold> v;
  return v;
}
Hold *held(scr_record *s) {
  for (Hold &h : holds())
    if (h.screen == s) return &h;
  return nullptr;
}

// The last of a closed screen: the report writer hears of it, the record goes.
void free_closed(scr_record *s) {
  if (rw_hook) rw_hook(RW_OP_SCREEN_CLOSED, 3, s);
  sm_ffree(s);
}

}  // namespace

extern "C" {

scr_record *ffile_open_form(scr_record *tmpl) {
  if (!tmpl) return nullptr;
  // A form replaces every window; one that refuses to close keeps it out.
  while (exe_current_screen())
    if (exe_close_top(1) != 0) break;
  if (exe_current_screen()) return nullptr;
  tmpl->sflags |= SF_FORM;
  return push_screen(tmpl, 0, 0);
}

scr_record *ffile_open_window(scr_record *tmpl, int row, int col) {
  if (!tmpl) return nullptr;
  // A window opens over the zoom window of the current field, or over the
  // form once the zoom windows are closed.
  const scr_record *cur = exe_current_screen();
  if (zoom_top() && !(cur && (cur->sflags & SF_ZOOM)) && !zoom_reenter()) zoom_close_all();
  // The engine's own auxiliary windows (message window, query box ...) and
  // its nested windows (system menu, database dialogs) cover the current
  // screen without ending it.
  if (!exe_quiet_open() && !exe_modal_window_flag()) end_current_for_window();
  tmpl->sflags &= ~SF_FORM;
  return push_screen(tmpl, row, col);
}

int ffile_read_screen(cfile *st, const cf_record_header *h, int file_type, int row, int col) {
  bytes b;
  if (!read_content(st, h, b) || b.size() < 7) return -1;
  scr_record t{};
  t.kind = OBJ_SCREEN;
  t.rows = b[0];
  t.cols = b[1];
  uint32_t attr = fw::be::get_u16(b.data() + 2);
  uint32_t bg = attr & 0x0700;
  t.attr = (attr & ~7u) | (bg == 0x0700 || bg == 0x0600 || bg == 0x0300 ? 0 : 7);
  t.sflags2 = b[4];
  t.border_attr = fw::be::get_u16(b.data() + 5);
  t.sflags = SF_JUST_OPENED;
  // A report file is marked as such unless the option word or one of the
  // engine's own loops reads it as a plain screen.
  if (file_type == CF_TYPE_REPORT && !(exe_option_word() & EXE_OPT_REPORT_AS_SCREEN) && !exe_modal_input_word())
    t.sflags |= 0x10000000;
  if (b.size() == FF_SCREEN_BYTES) {
    t.sflags |= fw::be::get_u32(b.data() + 10);
    t.wkind = b[14];
  }
  const bool window = current() && row >= 0;
  // A base form asked for at a position opens there, unless a viewport is
  // already waiting (it names the same position and may give a size too).
  if (!window && row >= 0 && col >= 0 && !exe_opts_viewport_pending())
    exe_open_opts_viewport(row, col, 0, 0, 0, 0);
  scr_record *s = window ? ffile_open_window(&t, row, col) : ffile_open_form(&t);
  if (!s) return window ? -3 : -5;
  if (s->sflags2 & 0x80) s->sflags |= SF_CHANGED_WHOLE;
  return 0;
}

int ffile_read_field_count(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b) || b.size() < 4) return -1;
  int n = fw::be::get_u16(b.data() + 2);
  if (n == 0) n = fw::be::get_u16(b.data());
  if (s->elem_table) return -1;  // a second table would lose the first
  if (n > 0) {
    s->elem_table = static_cast<fld_element **>(mem_zalloc(sizeof(fld_element *) * n));
    if (!s->elem_table) return -5;
  }
  s->n_elems = static_cast<uint32_t>(n);
  return 0;
}

int ffile_read_fields(cfile *st, const cf_record_header *h, int version) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  for (int k = 0; k < h->count; ++k)
    if (int rc = read_one_field(s, c, version)) return rc;
  return 0;
}

int ffile_read_table_views(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  for (int k = 0; k < h->count; ++k) {
    int len, n;
    if (!c.u16(len) || !c.u16(n) || c.left() < 2L * n) return -1;
    std::vector<fld_record *> members;
    for (int m = 0; m < n; ++m) {
      int number = 0;
      c.u16(number);
      fld_element *e = element_at(s, number);
      if (!e) return -1;
      members.push_back(e->field);
    }
    long alen = edit_area_length(c.p, c.end);
    if (alen < 0) return -1;
    obj_table_view *tv = tv_new(s, nullptr);
    if (!tv) return -5;
    // Members go in at the front: add them last to first.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
      if (tv_add_member(tv, *it) != 0) return -5;
    if (put_edits(&tv->ext, c.p, alen) != 0) return -5;
    c.p += alen;
  }
  return 0;
}

void ffile_relink_table_views(scr_record *s) {
  if (!s) return;
  for (obj_table_view *tv = scr_tview_first(s); tv; tv = tv->next) tv->members = nullptr;
  for (uint32_t i = s->n_elems; i-- > 0;) {
    fld_element *e = s->elem_table[i];
    if (!e || e != &e->field->elems[0] || !(e->field->tag_bits & 0x20)) continue;
    auto *l = reinterpret_cast<fld_tview_link *>(ext_find(&e->field->ext, EXT_TVIEW));
    if (!l || !l->tview) continue;
    l->next_member = l->tview->members;
    l->tview->members = e->field;
  }
}

int ffile_read_texts(cfile *st, const cf_record_header *h, int version) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  for (int k = 0; k < h->count; ++k) {
    if (c.left() < 7) return -1;
    const uint8_t *head = c.p;
    int n = head[6];
    if (c.left() < 7 + n + 1) return -1;
    std::string text(reinterpret_cast<const char *>(head + 7), static_cast<size_t>(n));
    c.p += 7 + n + 1;
    const uint32_t attr = fw::be::get_u16(head + 4);
    if (version < FF_V_OLD) {
      if (place_older_text(s, head[2], head[3], attr, text) != 0) return -5;
    } else if (!scr_display_text_new(s, head[2], head[3], n, attr, text.c_str())) {
      return -5;
    }
  }
  return 0;
}

int ffile_read_text_edits(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  obj_display_text *t = s->texts;
  int at = 1;
  for (int k = 0; k < h->count; ++k) {
    int len, number, size;
    if (!c.u16(len) || !c.u16(number) || !c.u16(size) || size > c.left()) return -1;
    while (t && (t->hidden || at < number)) {
      if (!t->hidden) ++at;
      t = t->next;
    }
    if (!t || at != number) return -1;
    long alen = size ? edit_area_length(c.p, c.p + size) : 0;
    if (alen < 0) return -1;
    if (put_edits(&t->ext, c.p, alen) != 0) return -6;
    c.p += size;
  }
  return 0;
}

int ffile_read_boxes(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  obj_box *prev = nullptr;
  for (int k = 0; k < h->count; ++k) {
    int len;
    if (!c.u16(len) || len < 13 || len - 2 > c.left()) return -1;
    const uint8_t *item = c.p - 2;
    cursor ic{c.p, item + len};
    c.p = item + len;
    const uint8_t *head = ic.p;
    ic.p += 11;
    obj_box *box = scr_box_new(s, head[1], head[2], head[3], head[4], fw::be::get_u16(head + 9));
    if (!box) return -5;
    // Keep file order among boxes that sort alike.
    obj_box **link = &s->boxes;
    while (*link != box) link = &(*link)->next;
    if ((prev && prev->next != box) || (!prev && s->boxes != box)) {
      *link = box->next;
      obj_box **to = prev ? &prev->next : &s->boxes;
      box->next = *to;
      *to = box;
    }
    prev = box;
    if (ic.left() > 2) {
      long alen = edit_area_length(ic.p, ic.end);
      if (alen < 0) return -1;
      if (put_edits(&box->ext, ic.p, alen) != 0) return -5;
      ic.p += alen;
      scr_box_style_from_edit(box);
    }
    int bflags;
    if (ic.u16(bflags)) {
      if (bflags < 256 && !(bflags & ~0x08) && box->top < box->bottom && box->left < box->right &&
          (bflags & 0x08))
        bflags = (bflags & ~0x08) | 0x10;
      box->bflags = static_cast<uint32_t>(bflags);
    }
    if ((box->bflags & BF_DECK) && read_deck_cards(s, box, ic) != 0) return -1;
    if ((box->bflags & BF_GRAPH) && ic.left() > 0 &&
        chart_props_create(box, ic.p, ic.left(), 1) < 0)
      return -1;
    if (box->bflags & BF_GRID) {
      // The descriptor takes the grid edit; the members follow as a count
      // and their first elements' numbers.
      if (grid_descriptor_create(box) < 0) return -5;
      int count = 0;
      if (ic.u16(count)) {
        for (int k = 0; k < count; ++k) {
          int number = 0;
          if (!ic.u16(number)) return -1;
          fld_element *me = element_at(s, number + 1);
          if (!me) return -1;
          if (grid_add_member(box, me->field, -1) < 0) return -5;
        }
      }
    }
  }
  return 0;
}

int ffile_read_card_members(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b) || b.size() < 4L * h->count) return -1;
  for (int k = 0; k < h->count; ++k) {
    int card = fw::be::get_u16(b.data() + 4 * k), member = fw::be::get_u16(b.data() + 4 * k + 2);
    fld_element *ce = element_at(s, card + 1);
    if (!ce) return -1;
    void *object = nullptr;
    if (h->subtype == 1) {
      fld_element *me = element_at(s, member + 1);
      object = me ? me->field : nullptr;
    } else if (h->subtype == 2) {
      // Counted as the writer counts them: shown texts only.
      int at = 0;
      for (obj_display_text *t = s->texts; t && !object; t = t->next)
        if (!t->hidden && at++ == member) object = t;
    } else if (h->subtype == 3) {
      // Boxes left out of walks are not counted, as the writer counts.
      int at = 0;
      for (obj_box *x = s->boxes; x && !object; x = x->next)
        if (!(x->bflags & BF_NO_WALK) && at++ == member) object = x;
    } else {
      continue;
    }
    if (!object) return -1;
    fld_record *cf = ce->field;
    if (tab_attach_to_card(nullptr, cf, nullptr, object) != 0) return -5;
  }
  return 0;
}

int ffile_read_screen_edits(cfile *st, const cf_record_header *h, int version) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  long alen = edit_area_length(b.data(), b.data() + b.size());
  if (alen < 0 || put_edits(&s->ext, b.data(), alen) != 0) return -6;
  // The screen's menu script (edit 18, 48 in older forms) is loaded and its
  // menu (edit 25) installed as the screen's bar, unless the engine's own
  // loop or window reads the screen.
  (void)version;
  if ((exe_modal_input_word() & EXE_MODAL_NO_MENUS) || exe_modal_window_flag()) return 0;
  std::string script = edit_string(&s->ext, 18);
  if (script.empty()) script = edit_string(&s->ext, 48);
  const std::string menu = edit_string(&s->ext, 25);
  if (!script.empty() && sm_mnscript_load(MNL_SCREEN, script.c_str()) != 0) script.clear();
  if (!menu.empty() || !script.empty())
    sm_menu_install(MNS_SCREEN, MNL_ANY, script.empty() ? nullptr : script.c_str(), menu.empty() ? nullptr : menu.c_str());
  return 0;
}

int ffile_read_selections(cfile *st, const cf_record_header *h) {
  bytes b;
  scr_record *s = current();
  if (!s || !read_content(st, h, b)) return -1;
  cursor c{b.data(), b.data() + b.size()};
  int byte = 0, bits_left = 0;  // the bit stream's current byte
  bool rebuild = false;
  for (uint32_t gi = 1; gi < s->n_groups; ++gi) {
    grp_record *g = s->group_table[gi];
    if (!g) continue;
    if (g->gflags & GF_SINGLE) {
      int item;
      if (!c.u16(item)) return -1;
      bits_left = 0;  // a fresh byte after the number
      item = static_cast<int16_t>(item);
      if (item != 0) edit_group_item_op(g, item, GRP_SET);
      else if (!(g->gflags & GF_EMPTYABLE)) rebuild = true;
      continue;
    }
    for (int item = 1; item <= g->n_occurs; ++item) {
      // Items the group's fields do not have take no bit.
      if (edit_group_item_op(g, item, GRP_TEST) < 0) continue;
      if (bits_left == 0) {
        if (!c.u8(byte)) return -1;
        bits_left = 8;
      }
      const bool on = byte & 1;
      byte >>= 1;
      --bits_left;
      if (on) edit_group_item_op(g, item, GRP_SET);
    }
  }
  if (rebuild) edit_groups_rebuild(s);
  edit_group_members_repaint();
  return 0;
}

int ffile_finish_fields(void) {
  scr_record *s = current();
  if (!s) return -1;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (!e) return -1;  // the field table promised an element no record gave
    if (!e->field || e != &e->field->elems[0]) continue;
    restore_field_values(e->field);
    start_field_timer(s, e->field);
    // An amount format with a currency code takes its settings from the
    // currency entry (a refused entry keeps what was read of it).
    edit_amt_format_load(&e->field->ext);
  }
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (f && s->elem_table[i] == &f->elems[0] && (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE))
      scale_fit_length(f);
  }
  // The names of an ActiveX control's stored properties become known.
  if (scr_components.activex_field)
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_record *f = s->elem_table[i]->field;
      if (f && s->elem_table[i] == &f->elems[0] && f->widget_type == WT_ACTIVEX) scr_components.activex_field(f);
    }
  return 0;
}

void ffile_close_screen(scr_record *given) {
  scr_record *s = given ? given : current();
  if (!s) return;
  bool kept = false;
  if (!given) {
    // The character display repaints what the window covered.
    if (!pi_notify_hook) disp_dirty_window(s);
    // The screen's script module goes with the screen.
    vorl_screen_module(nullptr);
    kept = ffile_resident_keep() == 1;
    fw::screen::notify(PI_N_SCREEN_CLOSE, kept ? 1 : 0, s);
  }
  // A kept screen keeps its menus; a freed one releases them with its
  // objects, and the bar follows the screen that is current next. A held
  // one leaves the stack now and is freed when its last holder lets go.
  const bool defer = !given && !kept && held(s);
  if (!kept && !defer) free_contents(s);
  if (!given) {
    exe_window_pop();  // the screen below becomes current
    menu_sync_screen_bar();
    if (Hold *h = defer ? held(s) : nullptr) {
      h->closed = true;
    } else if (!kept) {
      if (defer) free_contents(s);
      free_closed(s);
    }
  }
}

void ffile_screen_hold(scr_record *screen) {
  if (Hold *h = held(screen)) ++h->count;
  else holds().push_back({screen, 1, false});
}

void ffile_screen_release(scr_record *screen) {
  Hold *h = held(screen);
  if (!h || --h->count > 0) return;
  const bool closed = h->closed;
  holds().erase(holds().begin() + (h - holds().data()));
  if (!closed) return;
  free_contents(screen);
  free_closed(screen);
}

}  // extern "C"
