// Help and item-selection screens: found through the field's and screen's
// edits (or an installed external-help function), opened as windows over the
// form, nested up to five deep; entry help edits a copy of the calling
// field, item selection sends chosen values back through a transfer list.
#include "executive/window_size.h"
#include "display/help_screens.h"
#include "screen/edits.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/grid_cells.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/executive_state.h"
#include "executive/field_checks.h"
#include "executive/field_props.h"
#include "executive/field_fset.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/create.h"
#include "screen/objects.h"
#include "script/registry.h"

namespace fd = fw::display;

namespace {

// Serves help keys: help_dispatch_key picks help_field or help_item_select, which find a screen
// name and hand it to help_screen. That one sets the enclosing g_help aside, opens the window,
// reads keys in a mode chosen from the screen's fields, closes the window and writes the outcome
// to the calling field. A help screen may ask for help in turn, so each running call holds the
// outer state in its own frame, linked through previous. Transfer values are captured while the
// help window is open and stored only after it has closed.
constexpr int kMaxLevel = 4;  // levels 0..4: five help screens at most
constexpr int kEdStatusText = 6;
constexpr int kEntry = 0x80, kExit = 0x10;

// One source and target pair. The value counts only while captured is set; help_store_transfers
// passes over the others.
struct Transfer {
  std::string source, target;
  bool captured = false;
  std::string value;
};

// The innermost level's state; each help_screen keeps the enclosing one.
struct help_state {
  fld_element *element = nullptr;  // calling element
  int level = 0;
  int field = 0;       // calling field number (entry help: the entry field's)
  int occurrence = 0;  // calling occurrence
  std::vector<Transfer> transfers;  // newest first
  reg_func_entry saved_default{};   // default field function before item selection
  bool had_default = false;
  // A serial and not a pointer, because the calling screen may be closed while help is up;
  // screen_by_serial then finds nothing and help_screen answers 2.
  int screen = 0;                   // serial of the calling screen
  // Points at the local copy in the help_screen call that opened this level, so it holds only
  // while that call runs.
  help_state *previous = nullptr;
  int options_item = 0;             // "sm_options" was active
};

help_state g_help;

// The name starts two bytes into the data and the record length counts four bytes besides it: a
// len of 10 gives a name of six characters. It is cut at the first zero byte. The pointer returned
// is into *out, so it holds only until that string changes or goes away.
const char *edit_name(const ext_edit_record *e, std::string *out) {
  if (!e || e->len <= 4) return nullptr;
  out->assign(reinterpret_cast<const char *>(e->data) + 2, static_cast<size_t>(e->len - 4));
  size_t z = out->find('\0');
  if (z != std::string::npos) out->resize(z);
  return out->empty() ? nullptr : out->c_str();
}

const ext_edit_record *element_edit(fld_element *e, int type) {
  return e && e->field ? ext_edit_find(&e->field->ext, type) : nullptr;
}

// The element's edit, or for a grid member without one its grid's.
const char *member_edit_name(fld_element *e, int type, std::string *out) {
  int len = 0;
  const uint8_t *d = e ? grid_member_edit(e, type, &len) : nullptr;
  // This length counts only the two bytes ahead of the name, not four as in edit_name: 8 here
  // gives a name of six characters.
  if (!d || len <= 2) return nullptr;
  out->assign(reinterpret_cast<const char *>(d) + 2, static_cast<size_t>(len - 2));
  size_t z = out->find('\0');
  if (z != std::string::npos) out->resize(z);
  return out->empty() ? nullptr : out->c_str();
}

// The element CSHLP asks about: the one last under the mouse when it lies
// on the current screen, else the current one.
fld_element *help_element(int key) {
  scr_record *s = exe_current_screen();
  if (!s) return nullptr;
  if (key == KEY_CSHLP) {
    fld_element *m = fw::exe::state().mouse.element;
    if (m && m->field && m->field->screen == s) return m;
  }
  return s->cur_elem;
}

const ext_edit_record *screen_edit(int type) {
  scr_record *s = exe_current_screen();
  return s ? ext_edit_find(&s->ext, type) : nullptr;
}

void show(int number) { sm_ferr_reset(number, nullptr); }

// The installed external-help function with its text; -1 none, -2 no
// text, -3 a key it does not serve, 0 it showed help.
int help_external(int key) {
  reg_func_entry *row = reg_hook(EXTERNAL_HELP_FUNC);
  if (!row || !row->function) return -1;
  std::string text;
  // Key 0 is the last resort of help_field, tried once no help text or screen was found, so there
  // is no edit to take a text from.
  if (key == 0) {
    text = "  ";
  } else if (key == KEY_HELP || key == KEY_CSHLP) {
    if (pi_help_item.marked) {
      if (!pi_help_item.external_help || !*pi_help_item.external_help) return -2;
      text = pi_help_item.external_help;
    } else if (!member_edit_name(help_element(key), ED_EXTERNAL_HELP, &text)) {
      return -2;
    }
  } else if (key == KEY_FHLP) {
    if (!edit_name(screen_edit(ED_EXTERNAL_HELP), &text)) return -2;
  } else {
    return -3;
  }
  // The help shown is no menu's: no menu counts as running meanwhile.
  const int marker = menu_driver_mode_swap(-1);
  auto fn = reinterpret_cast<int (*)(char *)>(row->function);
  const int r = fn(text.data());
  menu_driver_mode_swap(marker);
  // A nonzero answer is reported like a missing function, and for -1 help_field does not try the
  // function again for the screen or as a last resort.
  return r == 0 ? 0 : -1;
}

// Looks for help from the closest source outward: the external function, the element's edits, the
// external function with the screen's text, the screen's own help screen, the external function
// with key 0, and last the message. A hard request looks only at the element's two hard edits and
// returns 0 without a message when neither is there. Failures of help_screen also come back as 0.
int help_field(int hard, int key) {
  // Help asked for on a menu item of the presentation layer.
  if (pi_help_item.marked) {
    if (help_external(key) >= 0) return 0;
    std::string item = pi_help_item.help_screen ? pi_help_item.help_screen : "";
    if (item.empty()) {
      if (help_external(0) < 0) show(SM_NOHELP);
      pi_help_item.marked = 0;
      return 0;
    }
    const int r = help_screen(item.c_str(), 0, nullptr);
    return r < 0 ? 0 : r;
  }
  int ext = 0;
  if (!hard) {
    ext = help_external(key);
    if (ext >= 0) return ext;
  }
  const int message = key == KEY_FHLP ? SM_FRMHELP : SM_NOHELP;
  scr_record *s = exe_current_screen();
  if (!s) {
    show(message);
    return 0;
  }
  fld_element *e = help_element(key);
  std::string name;
  int type = 0;
  if ((key == KEY_HELP || key == KEY_CSHLP) && e) {
    // A grid member may take its help screen from the grid.
    if (!hard && member_edit_name(e, ED_HELPSCR, &name)) type = ED_HELPSCR;
    const int order[3] = {ED_ITEMSCR, ED_HARDHLP, ED_HARDITM};
    // A hard request starts at 1 and so passes over ED_ITEMSCR. When a help screen was already
    // found, type is set and the loop does not run.
    for (int i = hard ? 1 : 0; i < 3 && !type; ++i)
      if (edit_name(element_edit(e, order[i]), &name)) type = order[i];
  }
  if (!type) {
    if (hard) return 0;
    if (ext != -1 && help_external(KEY_FHLP) >= 0) return 0;
    if (edit_name(screen_edit(ED_HELPSCR), &name)) {
      type = ED_HELPSCR;
    } else {
      if (ext != -1 && help_external(0) >= 0) return 0;
      show(message);
      return 0;
    }
  }
  // Both item edits open the screen for item selection, so values go back through transfers; the
  // other types send back an answer text.
  int r = help_screen(name.c_str(), type == ED_ITEMSCR || type == ED_HARDITM, e);
  return r < 0 ? 0 : r;
}

// A plain request tries the element's item screen, then its hard one, then the screen's. A hard
// request tries only the element's hard item screen and ends without a message when there is none.
int help_item_select(int hard, int key) {
  scr_record *s = exe_current_screen();
  if (!s) {
    show(SM_NOHELP);
    return 0;
  }
  std::string name;
  bool found = false;
  if ((key == KEY_ITSEL || key == KEY_HARD_ITSEL) && s->cur_elem) {
    if (!hard) found = edit_name(element_edit(s->cur_elem, ED_ITEMSCR), &name);
    if (!found) found = edit_name(element_edit(s->cur_elem, ED_HARDITM), &name);
  }
  if (!found) {
    if (hard) return 0;
    if (!edit_name(screen_edit(ED_ITEMSCR), &name)) {
      show(SM_NOHELP);
      return 0;
    }
  }
  int r = help_screen(name.c_str(), 1, s->cur_elem);
  return r < 0 ? 0 : r;
}

std::string element_text(fld_element *e) {
  std::string t = e && e->text ? e->text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool help_alive(scr_record *help) {
  // The walk starts at the current screen, not the top one, so a help window lying above the
  // current screen counts as gone and ends the key loop.
  for (scr_record *s = exe_current_screen(); s; s = s->next)
    if (s == help) return true;
  return false;
}

// The open screen of that serial number, anywhere on the stack (the current
// screen need not be the top one).
scr_record *screen_by_serial(int serial) {
  for (scr_record *s = exe_top_screen(); s; s = s->next)
    if (s->serial == serial) return s;
  return nullptr;
}

// Reads keys on the help window; the answer ("*" and the text) or empty.
std::string help_key_loop(int mode, scr_record *help) {
  // The modes are 0 for a screen that only shows text, 1 for item selection, 2 for a menu and 3
  // for data entry. Mode 0 reads raw keys and nearly any of them ends it; the others go through
  // sm_input, and modes 2 and 3 need a closing key such as KEY_XMIT.
  std::string answer;
  auto entry_text = [&] {
    if (g_help.field <= 0) return;
    const char *p = sm_fptr(g_help.field);
    std::string t = p ? p : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // The star tells an emptied field from no answer at all: "AB  " gives "*AB" and blanks give
    // "*", which clears the calling field, while an empty answer leaves it untouched.
    answer = "*" + t;
  };
  while (help_alive(help)) {
    int key;
    if (mode == 0) {
      if (!ext_edit_find(&help->ext, kEdStatusText))
        if (const char *hit = fd::catalog(SM_HITANY)) {
          // The explicit length 2 is needed, since a string built from the literal alone would
          // stop at its first zero byte and be empty.
          std::string st = std::string("\0\0", 2) + hit;
          ext_edit_set(&help->ext, kEdStatusText, st.data(), static_cast<int>(st.size()));
          mline_update_status();
        }
      help->sflags |= 0x800u;
      key = sm_getkey();
      // A driver sees every key first and may take it.
      while (pi_notify_hook && fd::gui() && key) {
        // A zero answer means the driver took the key, so the next one is read; a nonzero answer
        // replaces the key and ends the wait.
        const int k = pi_notify_hook(PI_N_KEY, key, nullptr);
        if (k) {
          key = k;
          break;
        }
        key = sm_getkey();
      }
    } else if (mode == 3) {
      key = sm_input(IN_FORM_GONE | IN_DATA);
    } else {
      // The setting 6 is meant for this one read, so the value sm_option hands back is put in
      // again right after it.
      const int fold = sm_option(OPT_IN_MNUFOLD, 6);
      key = sm_input(IN_FORM_GONE | IN_MENU);
      sm_option(OPT_IN_MNUFOLD, fold);
    }
    if (!help_alive(help)) {
      // The window went away during the read, so the key is pushed back for whoever reads next.
      sm_ungetkey(key);
      break;
    }
    if (key == KEY_ABORT) break;
    if (mode == 0) {
      // On a text-only screen these keys, like KEY_CYCL and KEY_VWPT below, are carried out and
      // the window stays; otherwise they would close it as any other key does.
      if (key == KEY_HELP || key == KEY_FHLP) {
        help_dispatch_key(key);
        continue;
      }
      if (key == KEY_CYCL) {
        sm_wrotate(1);
        continue;
      }
      if (key == KEY_VWPT) {
        sm_winsize();
        continue;
      }
      // A mouse event with the first button up, such as a release, must not close the window.
      if (key == KEY_MOUS && !fw::exe::state().mouse.down[0]) continue;
    }
    if (key > 255) {
      if (exe_ctrl_key_hook(key) > 0) continue;
      if (key == KEY_CLWIN || key == KEY_EXIT || key == KEY_LEAVE) {
        // With the list emptied, help_screen has nothing to store, so leaving this way cancels the
        // selection.
        g_help.transfers.clear();
        sm_close_window();
        break;
      }
      // Another window may be current by now; its keys must not end or answer this help screen.
      if (exe_current_screen() != help) continue;
      if (key == KEY_XMIT) {
        // The sources are resolved against the current screen, so they have to be read here,
        // before help_screen closes the window.
        if (mode == 1) help_capture_transfers();
        else entry_text();
      }
      if (mode == 0 || key == KEY_XMIT) break;
      continue;
    }
    // From here the key is 255 or less. In mode 1 it makes the choice, in mode 0 it sends back the
    // text under the cursor, if there is a current element, and in mode 2 it opens the help screen
    // of the current element and the loop goes on.
    if (mode == 1) {
      help_capture_transfers();
      break;
    }
    if (mode == 0) {
      if (help->cur_elem) answer = "*" + element_text(help->cur_elem);
      break;
    }
    if (mode == 2 && help->cur_elem && element_edit(help->cur_elem, ED_HELPSCR)) help_dispatch_key(KEY_HELP);
  }
  if (mode == 0) mline_update_status();
  return answer;
}

}  // namespace

extern "C" {

int help_level(void) { return g_help.level; }

// Switches the options item off while help is up. A nested level finds it already off and records
// that in its own g_help, so only the level that switched it off switches it on again.
void help_menu_state_save(void) {
  g_help.options_item = sm_n_mnitem_get_int(MNS_APPLIC, "smsysmen", "sm_main_menu", "sm_options",
                                            MNI_ACTIVE);
  if (g_help.options_item > 0)
    sm_n_mnitem_change(MNS_APPLIC, "smsysmen", "sm_main_menu", "sm_options", MNI_ACTIVE, 0, nullptr);
}

void help_menu_state_restore(void) {
  if (g_help.options_item > 0)
    sm_n_mnitem_change(MNS_APPLIC, "smsysmen", "sm_main_menu", "sm_options", MNI_ACTIVE, 1, nullptr);
}

int help_dispatch_key(int key) {
  int r;
  switch (key) {
    case KEY_ITSEL: r = help_item_select(0, key); break;
    case KEY_HARD_HELP: r = help_field(1, KEY_HELP); break;
    case KEY_HARD_ITSEL: r = help_item_select(1, key); break;
    default: r = help_field(0, key); break;
  }
  // Only 1, a value written to the calling field, is passed on; 2, the calling screen gone, and
  // failures become 0.
  return r == 1 ? 1 : 0;
}

int sm_hlp_by_name(const char *name) {
  int r = help_screen(name, 0, nullptr);
  return r == 2 ? 0 : r;
}

// Reads pairs of source and target, parted by blanks or commas. Commas and blanks inside
// parentheses belong to the word: "a(1,2) b, c d" gives a(1,2) to b and c to d. New pairs go ahead
// of those already listed, the last one first. Unbalanced parentheses or a target of 64 characters
// or more drop the whole list, earlier pairs included, and answer -2.
int sm_transfer(const char *transfers) {
  std::string t = transfers ? transfers : "";
  int depth = 0;
  for (char &c : t) {
    if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) break;
    else if (c == ',' && depth == 0) c = ' ';
  }
  if (depth != 0) {
    g_help.transfers.clear();
    return -2;
  }
  size_t at = 0;
  auto word = [&] {
    while (at < t.size() && t[at] == ' ') ++at;
    size_t start = at;
    int d = 0;
    while (at < t.size() && (t[at] != ' ' || d > 0)) {
      if (t[at] == '(') ++d;
      else if (t[at] == ')') --d;
      ++at;
    }
    return t.substr(start, at - start);
  };
  std::vector<Transfer> list;
  while (true) {
    std::string source = word();
    if (source.empty()) break;
    std::string target = word();
    if (target.size() >= 64) {
      g_help.transfers.clear();
      return -2;
    }
    if (source.size() > 63) source.resize(63);
    list.insert(list.begin(), Transfer{source, target, false, {}});
  }
  // The list is already newest first; inserting it from its far end at the front keeps that order.
  for (auto it = list.rbegin(); it != list.rend(); ++it) g_help.transfers.insert(g_help.transfers.begin(), *it);
  return 0;
}

int help_capture_transfers(void) {
  // Without any transfers this pair stands in: its source is resolved from the current element,
  // and its target, starting with #, makes help_store_transfers write to the calling field.
  if (g_help.transfers.empty()) sm_transfer("#+0 #+0");
  scr_record *s = exe_current_screen();
  for (Transfer &t : g_help.transfers) {
    // Cleared first, so that a source that no longer resolves does not leave the value of an
    // earlier capture to be stored.
    t.captured = false;
    edit_item_ref ref;
    edit_ref_init(&ref);
    int field = s && s->cur_elem ? s->cur_elem->number : 0;
    if (edit_ref_resolve(&ref, t.source.c_str(), field, 0, sm_occur_no(), 0)) {
      // The extra byte and the zero fill keep the text terminated when it takes up the full
      // length.
      std::vector<char> buf(static_cast<size_t>(ref.length) + 1, 0);
      edit_ref_read(buf.data(), &ref);
      t.value = buf.data();
      t.captured = true;
      edit_ref_free(&ref, 0);
    }
  }
  return 0;
}

// Needs g_help.field and g_help.occurrence to name the calling field again, which help_screen sees
// to. One target that can't be resolved makes the answer -1 even when others were stored;
// otherwise it is 1 if something was stored and 0 if not.
int help_store_transfers(void) {
  bool any = false, failed = false;
  for (const Transfer &t : g_help.transfers) {
    if (!t.captured) continue;
    edit_item_ref ref;
    edit_ref_init(&ref);
    if (!edit_ref_resolve(&ref, t.target.c_str(), g_help.field, 0, g_help.occurrence, 0)) {
      failed = true;
      continue;
    }
    // Taken out before edit_ref_free; the reference is resolved only to learn the target's screen.
    scr_record *target = ref.screen;
    edit_ref_free(&ref, 0);
    // A target on another screen is stored with that screen current.
    scr_record *was = exe_current_screen();
    const bool other = target && target != was;
    if (other) scr_make_current(target);
    int r;
    if (!t.target.empty() && t.target[0] == '#') r = sm_o_putfield(g_help.field, g_help.occurrence, t.value.c_str());
    else r = sm_i_putfield(t.target.c_str(), g_help.occurrence ? g_help.occurrence : 1, t.value.c_str());
    if (other) scr_make_current(was);
    if (r >= 0) any = true;
  }
  return failed ? -1 : any ? 1 : 0;
}

// Stands in as the default field function during item selection. It first runs the application's
// own default function, if there is one, and returns its answer, then flips the highlight of the
// fields that transfers read from.
int help_item_field_function(int field, char *text, int occurrence, int flags) {
  scr_record *before = exe_current_screen();
  int r = 0;
  const auto self = fw::script::reg_fn(help_item_field_function);
  // The application's own default function, kept by this level or, when
  // that is this function (nested item selection), by an outer one.
  const reg_func_entry *dflt = nullptr;
  // In nested item selection the function saved by the inner level is this very one; calling it
  // would recurse without end, so the search goes outward until it finds a different one.
  for (const help_state *h = &g_help; h && !dflt; h = h->previous)
    if (h->had_default && h->saved_default.function && h->saved_default.function != self) dflt = &h->saved_default;
  if (dflt) {
    auto fn = reinterpret_cast<int (*)(int, char *, int, int)>(dflt->function);
    r = fn(field, text, occurrence, flags);
    // The application's function moved to another screen, so the field number no longer refers to
    // the current one.
    if (exe_current_screen() != before) return r;
  }
  scr_record *s = exe_current_screen();
  // Fields of the calling screen are left alone, and so are calls that are neither entry nor exit.
  if (s && s->serial != g_help.screen && (flags & (kEntry | kExit))) {
    for (const Transfer &t : g_help.transfers) {
      edit_item_ref ref;
      edit_ref_init(&ref);
      if (!edit_ref_resolve(&ref, t.source.c_str(), field, 0, occurrence, 0)) continue;
      auto *e = static_cast<fld_element *>(ref.object);
      const int occ = ref.occurrence;
      const int kind = ref.kind & 0x0F;
      // The object is used as an element only after the kind has shown that it is one. All this is
      // read before edit_ref_free gives up the reference.
      const bool here = ref.screen == s && (kind == REF_ELEMENT || kind == REF_SHOWN_OCC) && e && e->field;
      edit_ref_free(&ref, 0);
      if (!here || (e->eflags[1] & 0x01)) continue;
      // The chosen item shows in reverse while the cursor is on it.
      const uint32_t attr = disp_element_attribute(e);
      // The same flip serves entry and exit, so leaving an item undoes what entering it did.
      if (!(attr & DA_BLANK)) sm_o_achg(e->field->elems[0].number, occ, static_cast<int>((attr ^ DA_REVERSE) & 0xffff));
    }
  }
  return r;
}

// Answers the mode for help_key_loop, or -1 when the entry field could not be set up. The elements
// are walked in number order and the first one that decides ends the walk. Exactly one open,
// non-scrolling field makes entry help: it becomes a copy of the calling field and its number goes
// to g_help.field. With two open fields the mode is also 3, but g_help.field stays 0 and no answer
// is sent back.
int help_classify(const char *text) {
  scr_record *s = exe_current_screen();
  g_help.field = 0;
  if (!s) return 0;
  fld_element *entry = nullptr;
  bool list_box = false;
  for (int n = 1; n <= static_cast<int>(s->n_elems); ++n) {
    fld_element *e = s->elem_table[n - 1];
    fld_record *f = e->field;
    if (!f) continue;
    if ((e->eflags[1] & 0x01) && e->text && *e->text && element_text(e).size()) return 2;
    const int w = f->widget_type;
    if (w == WT_LABEL || (w >= WT_PUSH && w <= WT_CHECK) || w >= 13) continue;
    if (w == WT_LIST) {
      if (f->scroll) list_box = true;
      continue;
    }
    if (sm_bitop(e->number, BIT_TST, N_EPROTECT) > 0) continue;
    // A second open field, a scrolling one or a call without an element can't stand for the
    // calling field, so the screen is plain data entry.
    if (entry || f->scroll || !g_help.element) return 3;
    entry = e;
  }
  if (!entry) return list_box ? 3 : 0;
  g_help.field = entry->number;
  return help_adopt_field(entry, text) < 0 ? -1 : 3;
}

int help_adopt_field(fld_element *entry, const char *text) {
  fld_element *from = g_help.element;
  if (!entry || !from) return -1;
  entry->eflags[0] = from->eflags[0];
  // Only the bits in the mask come from the calling field: 0x41 here and 0x16 there give 0x41 |
  // 0x16 = 0x57.
  entry->eflags[1] = static_cast<uint8_t>((entry->eflags[1] & ~0x36) | (from->eflags[1] & 0x36));
  entry->eflags[2] = static_cast<uint8_t>((entry->eflags[2] & ~0x60) | (from->eflags[2] & 0x60));
  bool copied = false;
  for (int type : {2, 3, 15, 47, 42, 43, 12}) {
    int len = 0;
    const uint8_t *d = from->field ? ext_edit_data(&from->field->ext, type, &len) : nullptr;
    // An edit the calling field lacks is not removed from the entry field.
    if (!d) continue;
    ext_edit_set(&entry->field->ext, type, d, len);
    copied = true;
  }
  if (copied) {
    entry->field->state_flags |= 0x08;
    edit_name_index_build(exe_current_screen());
  }
  const int calling_len = from->field ? from->field->length : 0;
  if (calling_len && entry->field->length != calling_len) {
    // An entry field 20 long called from one 8 long is cut to 8 first, and then its shown length
    // is set to 8 as well.
    if (calling_len < entry->field->length) sm_fset(entry->number, FD_LENG, calling_len);
    sm_fset(entry->number, FD_SHLENG, calling_len);
  }
  // The text goes in after the lengths are set, so it meets the field in its final size.
  sm_putfield(entry->number, text ? text : "");
  sm_home();
  return 0;
}

// Answers -1 when the level limit is reached, the screen does not open or a transfer target can't
// be resolved, 0 when help was shown, 1 when a value was written to the calling field and 2 when
// the calling screen is gone.
int help_screen(const char *name, int item_selection, fld_element *element) {
  // The test sees the caller's level: from level 4 a fifth screen still opens and runs as level 5,
  // and from there a sixth is refused before any state has changed.
  if (g_help.level > kMaxLevel) {
    show(SM_MAXHELP);
    return -1;
  }
  // From here to the move back at the end there must be no early return, or g_help would keep a
  // previous pointer into a frame that has ended.
  help_state saved = std::move(g_help);
  g_help = help_state{};
  g_help.previous = &saved;
  g_help.level = saved.level + 1;
  help_menu_state_save();
  const int marker = menu_driver_mode_swap(-1);
  scr_record *calling = exe_current_screen();
  std::string text;
  if (element) {
    g_help.element = element;
    g_help.field = element->number;
    g_help.occurrence = edit_elem_occurrence(element);
    text = element_text(element);
  }
  const reg_func_entry own{"help_item_field_function", fw::script::reg_fn(help_item_field_function),
                           REG_IMPL_NATIVE, 0, 0, 0};
  if (item_selection) {
    if (reg_func_entry *old = reg_hook(DFLT_FIELD_FUNC)) {
      // Copied by value, so that the same entry can be given to sm_install again when the
      // selection ends.
      g_help.saved_default = *old;
      g_help.had_default = true;
    }
    reg_func_entry row = own;
    int one = 1;
    sm_install(DFLT_FIELD_FUNC, &row, &one);
  }
  g_help.screen = calling ? calling->serial : 0;
  const uint32_t flag100 = calling ? (calling->sflags & 0x100u) : 0;
  // Kept apart because g_help.field is overwritten below, by help_classify or by the item
  // selection branch.
  const int calling_field = g_help.field, calling_occ = g_help.occurrence;
  int result = -1;
  if (exe_open_spec_hooked(name) == 0) {
    scr_record *help = exe_current_screen();
    const int help_serial = help->serial;
    int mode;
    if (item_selection) {
      nav_goto_field_spec(text.c_str(), static_cast<int>(text.size()));
      g_help.field = 0;
      mode = 1;
    } else {
      mode = help_classify(text.c_str());
    }
    std::string answer;
    if (mode < 0) show(32769);
    else answer = help_key_loop(mode, help);
    if (item_selection) {
      reg_func_entry *now = reg_hook(DFLT_FIELD_FUNC);
      // Put back only if this function is still the installed one; a default function installed
      // while the window was open is left in place.
      if (now && now->function == own.function) {
        if (g_help.had_default) {
          reg_func_entry back = g_help.saved_default;
          int one = 1;
          sm_install(DFLT_FIELD_FUNC, &back, &one);
        } else {
          int zero = 0;
          sm_install(DFLT_FIELD_FUNC, nullptr, &zero);
        }
      }
    }
    // The help window closes with whatever opened over it; windows between
    // it and the calling screen (the markers of the window mode that asked
    // for help, say) stay open, and the calling screen is current again.
    while (screen_by_serial(help_serial) && sm_close_window() == 0) {
    }
    scr_record *c = screen_by_serial(g_help.screen);
    if (c) {
      if (exe_current_screen() != c) exe_set_current_screen(c);
      // Gives bit 0x100 of the calling screen the value it had before help opened, whatever
      // happened to it meanwhile.
      c->sflags = (c->sflags & ~0x100u) | flag100;
      result = 0;
      if (item_selection && !g_help.transfers.empty()) {
        // help_store_transfers resolves # targets and occurrences through these two, so they must
        // name the calling field before it runs.
        g_help.field = calling_field;
        g_help.occurrence = calling_occ;
        result = help_store_transfers();
        g_help.transfers.clear();
      } else if (answer.size() > 0 && answer[0] == '*' && calling_field) {
        if (scr_field_of_elem(c, calling_field) && scr_field_of_elem(c, calling_field)->scroll)
          sm_ascroll(calling_field, calling_occ);
        if (sm_o_putfield(calling_field, calling_occ, answer.c_str() + 1) == 0) result = 1;
      }
    } else {
      result = 2;
    }
  }
  // Must come before g_help is moved back, since it reads this level's options_item.
  help_menu_state_restore();
  menu_driver_mode_swap(marker);
  g_help = std::move(saved);
  return result;
}

}  // extern "C"

namespace fw::display {
// Clears the innermost state, including the level and the transfers. A help_screen call still
// running puts its saved outer state back when it ends.
void help_reset() { g_help = help_state{}; }
}  // namespace fw::display
