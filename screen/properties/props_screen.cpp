// Screen property handlers (object kind 0): window style flags, size and
// viewport, name, counts, control strings, menus, hidden and
// three-dimensional state, members, screen type, default and cancel buttons.
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/marking.h"
#include "display/screen_menus.h"
#include "executive/ctrl_strings.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_screen.h"
#include "screen/texts_boxes.h"

using fw::screen::notify;

extern "C" {
// Stays null until something installs a service. With this and splitter_hook both null,
// screen_type_get answers PR_E_PROP. screen_type_set needs this one in particular, because it
// makes its change through it.
screen_service_fn screen_service_hook = nullptr;
}

namespace {

// Notifications about a screen's window.
constexpr int kHidden = PI_N_SCREEN_HIDE, kShown = PI_N_SCREEN_SHOW, kTitle = PI_N_SCREEN_REFRESH,
              kStyle = PI_N_SCREEN_REDRAW, kThreeD = PI_N_SCREEN_REDRAW2, kIsNativeWindow = PI_N_SCREEN_HAS_WINDOW;
constexpr int kTitleBarCode = 139, kResizeCode = 138;
constexpr int kEdMenuName = 25, kEdMenuScript = 18, kEdResize = 8, kEdThreeD = 91;
// The hidden state is held twice, in attr and as a mirror bit in sflags. hidden_get reads only
// attr, so code that changes one bit must change the other or the two disagree.
constexpr uint32_t kAttrHidden = 0x08, kHiddenMirror = 0x800;
constexpr uint8_t kSystemMenu = 0x10;

scr_record *screen_of(prop_access *a) { return static_cast<scr_record *>(a->object); }

void changed(scr_record *s) { s->sflags |= SF_CHANGED_WHOLE; }

// Sends a notification about the screen itself: the screen is its data,
// but a property change carries the kind beside it.
void tell(int code, int arg, scr_record *s) {
  obj_ref ref{OBJ_SCREEN, s};
  if (code == PI_N_PROP_CHANGED)
    notify(code, arg, &ref);
  else
    notify(code, arg, s);
}

// The edit's text, empty when the screen has none.
std::string edit_text(scr_record *s, int type) {
  // The length limits the scan, so data without a terminating zero is still read within bounds,
  // and text after an embedded zero is dropped. The result is a copy, which lets menu_script_set
  // keep the old text after the edit is replaced.
  int len = 0;
  const uint8_t *d = ext_edit_data(&s->ext, type, &len);
  if (!d || len < 1) return {};
  return std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
}

// Makes a screen current while an operation runs on it.
struct CurrentFor {
  // Borrowed, not owned. The destructor puts it back on every return path, so the menu setters can
  // leave early without restoring the current screen themselves.
  scr_record *saved;
  explicit CurrentFor(scr_record *s) : saved(exe_current_screen()) { exe_set_current_screen(s); }
  ~CurrentFor() { exe_set_current_screen(saved); }
};

// ---- edit-backed rows with an effect ----

int title_set(prop_access *a) {
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  scr_record *s = screen_of(a);
  tell(kTitle, 0, s);
  // The span starts at the window position plus the first visible row and column, the same origin
  // viewport_of reports. With win_row 5 and window_state[0] 2, display row 7 is marked.
  disp_dirty_form_span(s, s->win_row + s->window_state[0], s->win_col + s->window_state[1], s->cols);
  return 0;
}

// The text is stored first, so the forced status update happens only once the new edit is in
// place. A failed store returns before the display is touched.
int status_text_set(prop_access *a) {
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  mline_force_status();
  return 0;
}

// ---- window style flags ----

uint32_t style_bit(prop_access *a) {
  // The parameter is the flag as written in kRows. PR_SIBLING uses it unshifted, giving 0x10,
  // while the others belong to the upper half of sflags: 4 for PR_TITLE_BAR becomes 0x40000.
  int p = prop_row_parameter(a);
  return a->property == PR_SIBLING ? static_cast<uint32_t>(p) : static_cast<uint32_t>(p) << 16;
}

// For these two properties the stored bit means the feature is absent. Both style_get and
// style_set must invert through here, or a value would read back as its opposite.
bool inverse_style(int property) { return property == PR_TITLE_BAR || property == PR_RESIZEABLE; }

int style_get(prop_access *a) {
  scr_record *s = screen_of(a);
  // An open native window cannot change between dialog and normal.
  if (a->property == PR_DIALOG && (a->flags & PROP_F_SET) && !(a->flags & PROP_F_INTERACTIVE) &&
      notify(kIsNativeWindow, 0, s) != 0)
    return PR_E_NO_SET;
  bool on = (s->sflags & style_bit(a)) != 0;
  return prop_result_bool(a, inverse_style(a->property) ? !on : on);
}

// Writing 0 to PR_TITLE_BAR sets bit 0x40000, and writing 1 clears it. PR_DIALOG works the plain
// way round, so 1 sets 0x20000.
int style_set(prop_access *a) {
  scr_record *s = screen_of(a);
  uint32_t bit = style_bit(a);
  bool set_bit = inverse_style(a->property) ? a->ival == 0 : a->ival != 0;
  if (set_bit)
    s->sflags |= bit;
  else
    s->sflags &= ~bit;
  // Here set_bit means the screen is no longer resizeable, so its resize edit is emptied as well.
  // Making the screen resizeable again does not bring the old data back.
  if (a->property == PR_RESIZEABLE && set_bit) ext_edit_set(&s->ext, kEdResize, nullptr, 0);
  changed(s);
  // These two are announced after the flag has changed, first as a redraw and then as a property
  // change with its own code. The dialog and sibling flags change without a notification.
  if (a->property == PR_TITLE_BAR || a->property == PR_RESIZEABLE) {
    tell(kStyle, 0, s);
    tell(PI_N_PROP_CHANGED, a->property == PR_TITLE_BAR ? kTitleBarCode : kResizeCode, s);
  }
  return 0;
}

int system_menu_get(prop_access *a) { return prop_result_bool(a, screen_of(a)->sflags2 & kSystemMenu); }
int system_menu_set(prop_access *a) {
  scr_record *s = screen_of(a);
  if (a->ival)
    s->sflags2 |= kSystemMenu;
  else
    s->sflags2 &= static_cast<uint8_t>(~kSystemMenu);
  changed(s);
  tell(kStyle, 0, s);
  return 0;
}

// ---- counts, name, current field ----

int numflds_get(prop_access *a) { return prop_result_int(a, static_cast<int>(screen_of(a)->n_elems)); }
// A screen with no groups reports 1, so callers never see a count of zero.
int numgrps_get(prop_access *a) {
  uint32_t n = screen_of(a)->n_groups;
  return prop_result_int(a, n ? static_cast<int>(n) : 1);
}
int fldnum_get(prop_access *a) {
  fld_element *e = screen_of(a)->cur_elem;
  // With no current element there is no number to give, so the read fails instead of returning 0.
  if (!e) return PR_E_PROP;
  return prop_result_int(a, e->number);
}

int name_get(prop_access *a) { return prop_result_str(a, screen_of(a)->name ? screen_of(a)->name : ""); }
// Null and empty names are refused. The copy is made before the old name is freed, so running out
// of memory leaves the screen with its old name, and a value that points at that name can still be
// read.
int name_set(prop_access *a) {
  if (!a->sval || !*a->sval) return PR_E_PROP_VAL;
  char *copy = sm_strdup(a->sval);
  if (!copy) return PR_E_MALLOC;
  sm_ffree(screen_of(a)->name);
  screen_of(a)->name = copy;
  return 0;
}

// ---- viewport and size ----

// The six viewport values in the order sm_viewport takes them.
struct Viewport {
  int v[6];
};
// Indexes into Viewport::v. The order must match both the argument order of exe_viewport_set and
// the order of the property codes that viewport_slot relies on.
enum { V_STLINE, V_STCOLM, V_NLINES, V_NCOLMS, V_OFLINE, V_OFCOLM };

// The window_state bounds are inclusive, hence the + 1. With win_row 5, win_col 10 and bounds 2,
// 3, 11, 42, the result is start 7 and 13, size 10 by 40, and offset 2 and 3.
Viewport viewport_of(scr_record *s) {
  int first_line = s->window_state[0], first_col = s->window_state[1];
  int last_line = s->window_state[2], last_col = s->window_state[3];
  return Viewport{{s->win_row + first_line, s->win_col + first_col, last_line - first_line + 1,
                   last_col - first_col + 1, first_line, first_col}};
}

// Works only while the six viewport property codes are consecutive, starting at PR_VSTLINE. A code
// outside that run would index past the array.
int viewport_slot(int property) { return property - PR_VSTLINE; }

int viewport_get(prop_access *a) {
  return prop_result_int(a, viewport_of(screen_of(a)).v[viewport_slot(a->property)]);
}
int viewport_set(prop_access *a) {
  scr_record *s = screen_of(a);
  Viewport vp = viewport_of(s);
  // One value is replaced and the other five go back as they were just read, because
  // exe_viewport_set takes the whole set at once.
  vp.v[viewport_slot(a->property)] = a->ival;
  exe_viewport_set(s, vp.v[V_STLINE], vp.v[V_STCOLM], vp.v[V_NLINES], vp.v[V_NCOLMS], vp.v[V_OFLINE],
                   vp.v[V_OFCOLM]);
  return 0;
}

int size_get(prop_access *a) {
  scr_record *s = screen_of(a);
  return prop_result_int(a, a->property == PR_HEIGHT ? s->rows : s->cols);
}
int size_set(prop_access *a) {
  scr_record *s = screen_of(a);
  int rows = 0, cols = 0;
  // The part of the screen now in view supplies the lower limit for the new size, with 254 as the
  // upper one. The dimension not being set is passed to the resize unchanged.
  exe_view_extent_clipped(s, &rows, &cols);
  bool height = a->property == PR_HEIGHT;
  int rc = prop_check_range(a, height ? rows : cols, 254);
  if (rc < 0) return rc;
  rc = height ? exe_screen_resize(s, a->ival, s->cols) : exe_screen_resize(s, s->rows, a->ival);
  return rc < 0 ? PR_E_PROP_VAL : 0;
}

// ---- control strings ----

int ctrl_get(prop_access *a) {
  // Index 0 names no control string and is refused for reading and writing alike. A string that is
  // not defined reads as empty, not as an error.
  if (a->index == 0) return PR_E_PROP_ITEM;
  const char *t = exe_screen_ctrl(screen_of(a), a->index);
  return prop_result_str(a, t ? t : "");
}
int ctrl_set(prop_access *a) {
  if (a->index == 0) return PR_E_PROP_ITEM;
  return exe_set_screen_ctrl(screen_of(a), a->index, a->sval) < 0 ? PR_E_MALLOC : 0;
}

// ---- menus ----

int menu_name_get(prop_access *a) {
  int rc = prop_get_edit(a);
  // A set always goes through, so that the menu is installed again.
  return rc >= 0 && (a->flags & PROP_F_SET) ? 1 : rc;
}

// The name is stored first, and during modal input nothing more happens. Otherwise a menu from the
// screen's script is tried, and if that fails or there is no script, the name alone is installed
// without one.
int menu_name_set(prop_access *a) {
  if (prop_set_edit(a) < 0) return PR_E_PROP_VAL;
  if (prop_modal_input_state()) return 0;
  scr_record *s = screen_of(a);
  // The menu calls below take no screen argument, so the target screen has to be current while
  // they run.
  CurrentFor current(s);
  std::string script = edit_text(s, kEdMenuScript);
  const char *name = a->sval ? a->sval : "";
  if (!script.empty() && sm_menu_install(1, 7, script.c_str(), name) == 0) return 0;
  if (!*name) {
    // Clearing the name takes down whatever bar the screen had, if any.
    sm_menu_remove(1);
    return 0;
  }
  return sm_menu_install(1, 7, nullptr, name) < 0 ? PR_E_PROP_VAL : 0;
}

// The old script name is copied before the edit is overwritten. The new script is loaded before
// the old one is unloaded, so a failed load can put the old name back while its script is still
// loaded.
int menu_script_set(prop_access *a) {
  scr_record *s = screen_of(a);
  std::string old = edit_text(s, kEdMenuScript);
  if (prop_set_edit(a) < 0) return PR_E_MALLOC;
  if (prop_modal_input_state()) return 0;
  CurrentFor current(s);
  const char *name = a->sval ? a->sval : "";
  if (*name && sm_mnscript_load(2, name) < 0) {
    // A screen that had no script gets its edit emptied again, not an empty string stored.
    ext_edit_set_str(&s->ext, kEdMenuScript, old.empty() ? nullptr : old.c_str());
    return PR_E_PROP_VAL;
  }
  if (!old.empty()) sm_mnscript_unload(2, old.c_str());
  return 0;
}

// ---- hidden and three-dimensional ----

int hidden_get(prop_access *a) { return prop_result_bool(a, screen_of(a)->attr & kAttrHidden); }
int hidden_set(prop_access *a) {
  scr_record *s = screen_of(a);
  if (a->ival) {
    s->attr |= kAttrHidden;
    s->sflags |= kHiddenMirror;
  } else {
    s->attr &= ~kAttrHidden;
    s->sflags &= ~kHiddenMirror;
  }
  changed(s);
  tell(a->ival ? kHidden : kShown, 0, s);
  return 0;
}

// The setting has three states: no edit means the application's setting applies, a first byte of 1
// means on, and any other byte means off.
int three_d_get(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&screen_of(a)->ext, kEdThreeD, &len);
  if (!d || len < 1) return prop_result_int(a, PV_APPLICATION);
  return prop_result_int(a, d[0] == 1 ? 1 : 0);
}
int three_d_set(prop_access *a) {
  scr_record *s = screen_of(a);
  int rc;
  if (a->ival == PV_APPLICATION) {
    rc = ext_edit_set(&s->ext, kEdThreeD, nullptr, 0);
  } else if (a->ival == 0 || a->ival == 1) {
    // Off is stored as 2, which three_d_get reads back as 0. Removing the edit instead would mean
    // PV_APPLICATION.
    uint8_t b = a->ival ? 1 : 2;
    rc = ext_edit_set(&s->ext, kEdThreeD, &b, 1);
  } else {
    return PR_E_PROP_VAL;
  }
  if (rc < 0) return PR_E_MALLOC;
  tell(kThreeD, 0, s);
  return 0;
}

// ---- members ----

struct MemberSearch {
  int wanted;
  int seen;
  obj_ref found;
};

// Callback for scr_walk that skips the screen itself and counts the rest from 1. With wanted 2,
// the first member raises seen to 1 and is passed over, and the second is recorded. Returning 1
// ends the walk, as a later member would otherwise overwrite the result.
int count_member(int kind, void *object, void *data) {
  auto *m = static_cast<MemberSearch *>(data);
  if (kind == OBJ_SCREEN) return 0;
  if (++m->seen < m->wanted) return 0;
  m->found = obj_ref{static_cast<int16_t>(kind), object};
  return 1;
}

int member_get(prop_access *a) {
  if (a->index < 1) return PR_E_PROP_ITEM;
  MemberSearch m{a->index, 0, {0, nullptr}};
  scr_walk(screen_of(a), count_member, &m);
  if (!m.found.object) {
    // Beyond the last member, the answer depends on the id space in the flags: space 1 gets a
    // successful object id of 0, the others an item error.
    if ((a->flags & PROP_F_SPACE_BITS) != 1) return PR_E_PROP_ITEM;
    a->type = PROP_T_OBJID;
    a->ival = 0;
    return 0;
  }
  return prop_result_obj(a, m.found.kind, m.found.object);
}

// ---- screen type ----

constexpr int kPvComponent = 108, kPvFrameset = 109;

int screen_type_get(prop_access *a) {
  if (!screen_service_hook && !splitter_hook) return PR_E_PROP;
  if ((a->flags & PROP_F_SET) && !(a->flags & PROP_F_INTERACTIVE)) return PR_E_NO_SET;
  scr_record *s = screen_of(a);
  // The component mark is tested first, so a marked screen that also has splitters reads as a
  // component.
  int v = scr_has_type18_mark(s) ? kPvComponent : split_screen_has_splitters(s) ? kPvFrameset : PV_SCREEN;
  return prop_result_int(a, v);
}
// A frameset can be read but not written, since that answer comes from the splitters the screen
// contains.
int screen_type_set(prop_access *a) {
  if (a->ival != PV_SCREEN && a->ival != kPvComponent) return PR_E_PROP_VAL;
  if (!screen_service_hook) return PR_E_PROP;
  return screen_service_hook(SCREEN_SERVICE_COMPONENT, a->ival == kPvComponent ? 1 : 0, a->object) < 0 ? PR_E_ERROR : 0;
}

// ---- default and cancel buttons ----

bool default_row(prop_access *a) { return a->property == PR_DEFAULT_BUTTON; }

int button_get(prop_access *a) {
  scr_record *s = screen_of(a);
  int len = 0;
  const uint8_t *d = ext_edit_data(&s->ext, default_row(a) ? ED_DEFAULT_BUTTON : ED_CANCEL_BUTTON, &len);
  // The edit holds an element number in two bytes, high byte first: 1 and 4 give 260. A missing or
  // short edit, or a number that no longer finds a field, reads as object id 0.
  fld_record *f = d && len >= 2 ? scr_field_of_elem(s, (d[0] << 8) | d[1]) : nullptr;
  if (!f) {
    a->type = PROP_T_OBJID;
    a->ival = 0;
    return 0;
  }
  return prop_result_obj(a, OBJ_FIELD, f);
}

// Object id 0 clears the button, mirroring what button_get returns when there is none. Any other
// id must resolve to a field, looked up in the id space given by the flags.
int button_set(prop_access *a) {
  scr_record *s = screen_of(a);
  if (a->ival == 0) {
    if (default_row(a))
      scr_default_button_clear(s);
    else
      scr_cancel_button_clear(s);
    return 0;
  }
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || (r->kind != OBJ_FIELD && r->kind != OBJ_FIELD_BY_ID)) return PR_E_OBJ_TYPE;
  auto *f = static_cast<fld_record *>(r->object);
  // The low five bits of widget_type hold the type, so other bits are masked off. The field must
  // be a push button on this same screen, and it needs an element because the number of its first
  // one is what gets passed on.
  if ((f->widget_type & 31) != WT_PUSH || f->screen != s || !f->n_elems) return PR_E_OBJ_TYPE;
  int rc = default_row(a) ? scr_default_button_set(s, f->elems[0].number, 1)
                          : scr_cancel_button_set(s, f->elems[0].number, 1);
  return rc != 0 ? PR_E_ERROR : 0;
}

int edit_get(prop_access *a) { return prop_get_edit(a); }

// Each row gives the property code, a parameter, the getter and the setter. The parameter is an
// edit type for edit-backed rows and the flag for style rows. Rows with a null setter provide no
// way to write, and the zero row ends the table.
const prop_row_fn kRows[] = {
    {PR_TITLE, 36, edit_get, title_set},
    {PR_STATUS_LINE_TEXT, ED_STATUSTEXT, edit_get, status_text_set},
    {PR_DIALOG, 2, style_get, style_set},
    {PR_TITLE_BAR, 4, style_get, style_set},
    {PR_RESIZEABLE, 1, style_get, style_set},
    {PR_SIBLING, 0x10, style_get, style_set},
    {PR_NUMFLDS, 0, numflds_get, nullptr},
    {PR_NUMGRPS, 0, numgrps_get, nullptr},
    {PR_FLDNUM, 0, fldnum_get, nullptr},
    {PR_NAME, 0, name_get, name_set},
    {PR_SYSTEM_MENU, 0, system_menu_get, system_menu_set},
    {PR_VSTLINE, 0, viewport_get, viewport_set},
    {PR_VSTCOLM, 0, viewport_get, viewport_set},
    {PR_VNLINES, 0, viewport_get, viewport_set},
    {PR_VNCOLMS, 0, viewport_get, viewport_set},
    {PR_VOFLINE, 0, viewport_get, viewport_set},
    {PR_VOFCOLM, 0, viewport_get, viewport_set},
    {PR_HEIGHT, 0, size_get, size_set},
    {PR_WIDTH, 0, size_get, size_set},
    {PR_CONTROL_STRING, 0, ctrl_get, ctrl_set},
    {PR_MENU_NAME, kEdMenuName, menu_name_get, menu_name_set},
    {PR_MENU_SCRIPT_FILE, kEdMenuScript, edit_get, menu_script_set},
    {PR_HIDDEN, 0, hidden_get, hidden_set},
    {PR_THREE_D, kEdThreeD, three_d_get, three_d_set},
    {PR_MEMBER, 0, member_get, nullptr},
    {PR_SCREEN_TYPE, 0, screen_type_get, screen_type_set},
    {PR_DEFAULT_BUTTON, 0, button_get, button_set},
    {PR_CANCEL_BUTTON, 0, button_get, button_set},
    {PR_ENTRY_FUNCTION, 37, edit_get, prop_set_edit},
    {PR_EXIT_FUNCTION, 7, edit_get, prop_set_edit},
    {0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// The table is static, so the returned pointer stays valid for the life of the program. A zero
// entry ends the list.
const prop_kind_desc *screen_descs() {
  static const prop_kind_desc kDescs[] = {{OBJ_SCREEN, kRows, PROP_ROW_FN, prop_row_get, prop_row_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
