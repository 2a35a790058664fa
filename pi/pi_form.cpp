// Presentation form records and the extension records of core objects.
#include "pi/pi_form.h"

#include <cstdio>
#include <cstring>

#include "executive/screen_open.h"
#include "foundation/memory.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_menus.h"
#include "pi/pi_display.h"
#include "pi/pi_labels.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "pi/pi_state.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Creates and frees the record that ties a screen to its window, and answers questions about it.
// pi_form_new hangs the record on the screen's extension chain and pi_form_of finds it there by
// tag. pi_form_free releases what the record owns but leaves the chain alone, so pi_form_detach
// must come first while the screen lives. Window options are not stored: pi_form_state_flags works
// them out from the screen's flags and attribute 1 at each call. The ext functions give fields,
// screens, texts and boxes the same null-tolerant add, remove and find.
constexpr int kTag31 = 31;     // the screen is left enabled under modal forms
constexpr int kScreenKind = 10;  // pi_record_of: a screen's form record

// Empties a pending list. The popped objects are dropped and not freed, because the lists merely
// refer to objects of the screen.
void free_cells(pi_list_cell *&list) {
  void *object = nullptr;
  while (pi_list_pop(&list, &object) == 0) {
  }
}

// Bits of the screen's presentation attribute 1 (its first three bytes).
uint8_t attr1_byte(scr_record *s, int i) {
  // A missing or short attribute reads as zero bits: with two bytes stored, index 2 gives 0.
  int len = 0;
  const uint8_t *d = ext_edit_data_keyed(&s->ext, ED_PI, 1, &len);
  return d && len > i ? d[i] : 0;
}

}  // namespace

extern "C" {

pi_form_rec *pi_form_of(scr_record *screen) {
  // The cast from chain node to form record holds only while the extension node sits at the very
  // start of pi_form_rec, so `head` must stay its first member.
  return screen ? reinterpret_cast<pi_form_rec *>(ext_find(&screen->ext, PI_RECORD_TAG)) : nullptr;
}

pi_form_rec *pi_form_new(scr_record *screen) {
  pi_globals &g = fw::pi::state();
  // This return comes before the one-shot flags are read, so they stay set for the next form that
  // is created.
  if (!screen || (screen->sflags & SF_NO_PI_FORM)) return nullptr;
  auto *form = static_cast<pi_form_rec *>(sm_fmalloc(sizeof(pi_form_rec)));
  pi_display_rec *display = pi_display_new();
  // Either allocation may have failed, so both are released. The one-shot flags are used up here
  // too, or they would mark an unrelated later form.
  if (!form || !display) {
    sm_ffree(form);
    pi_display_free(display);
    g.next_form_hidden = 0;
    g.next_form_flag2 = 0;
    return nullptr;
  }
  std::memset(form, 0, sizeof *form);
  form->head.ext.tag = PI_RECORD_TAG;
  form->screen = screen;
  form->display = display;
  // Zero is a valid offset, margin and position, so "none yet" needs its own values after the
  // memset.
  form->left_offset = form->top_offset = -1;
  form->min_horiz_space = form->min_vert_space = -1;
  form->requested_x = form->requested_y = PI_NO_POSITION;
  if (g.next_form_hidden) form->state |= PI_FS_HIDDEN;
  if (g.next_form_flag2) form->state |= PI_FS_FLAG14;
  g.next_form_hidden = 0;
  g.next_form_flag2 = 0;
  // Sampled once, at creation. A tag 31 added to the screen later does not change this bit.
  if (ext_find(&screen->ext, kTag31)) form->state |= PI_FS_TAG31;
  // Linked last, when the record is filled in, because from here on pi_form_of can find it.
  ext_add(&screen->ext, &form->head.ext);
  return form;
}

void pi_form_free(pi_form_rec *form) {
  if (!form) return;
  // Scheduled work refers to the form by pointer, so the registry lets go of it before any of its
  // parts are released.
  pi_registry_drop_form(form);
  pi_display_free(form->display);
  pi_form_free_updates(form);
  pi_status_pending_clear(&form->status);
  pi_menu_form_free(form);
  free_cells(form->added_fields);
  free_cells(form->added_labels_boxes);
  pi_label_lists_clear(form);
  pi_box_lists_clear(form);
  pi_color_free(form->colors);
  sm_ffree(form->title_override);
  sm_ffree(form);
}

void *pi_record_of(int kind, void *object) {
  if (!object) return nullptr;
  // Screens are answered through pi_form_of under either kind number. For other objects the kind
  // is not used: obj_ext_of finds the chain from the object itself.
  if (kind == kScreenKind || kind == OBJ_SCREEN) return pi_form_of(static_cast<scr_record *>(object));
  ext_node **chain = obj_ext_of(object);
  return chain ? ext_find(chain, PI_RECORD_TAG) : nullptr;
}

void pi_form_detach(scr_record *screen) {
  // Unlinks the record without freeing it. The form lives on until pi_form_free, which lets a
  // closed screen's window be destroyed later.
  if (screen) ext_remove(&screen->ext, PI_RECORD_TAG, 0);
}

void *pi_form_driver_data_of_screen(scr_record *screen) { return pi_get_driver_data(pi_form_of(screen)); }

scr_record *pi_form_screen(const pi_form_rec *form) { return form ? form->screen : nullptr; }

void pi_form_cell_size(const pi_form_rec *form, uint16_t *width, uint16_t *height) {
  if (width) *width = form ? form->cell_width : 0;
  if (height) *height = form ? form->cell_height : 0;
}

int pi_form_is_dialog(const pi_form_rec *form) {
  // The dialog flag alone is not enough: a form created hidden, or a screen in design mode, counts
  // as an ordinary window.
  return form && form->screen && (form->screen->sflags & SF_DIALOG) && !(form->state & PI_FS_HIDDEN) &&
                 !pi_screen_design_mode(form->screen)
             ? 1
             : 0;
}

// Returns -2 without a form. A form whose screen is closed succeeds with no bits set. Example: a
// base form with zero attribute bytes and no screen flag but SF_FORM gets 0x1, 0x2, 0x40, 0x100,
// 0x200, 0x800 and 0x1000, together 0x1B43.
int pi_form_state_flags(uint32_t *bits, const pi_form_rec *form) {
  if (!form) return -2;
  uint32_t b = 0;
  scr_record *s = form->screen;
  if (!s) {
    if (bits) *bits = 0;
    return 0;
  }
  const uint8_t b0 = attr1_byte(s, 0), b1 = attr1_byte(s, 1), b2 = attr1_byte(s, 2);
  // In design mode the other options are ignored, so the screen's own settings do not alter the
  // window it is edited in.
  if (pi_screen_design_mode(s)) {
    if (bits) *bits = (b0 & 0x40) ? PI_WO_MAXIMIZE : 0;
    return 0;
  }
  // A base form (not a window) gets the frame of a main window.
  const bool shown = (s->sflags & SF_FORM) != 0;
  if ((b0 & 0x40) || shown) b |= PI_WO_MAXIMIZE;
  if ((b1 & 0x01) || shown) b |= PI_WO_MINIMIZE;
  if (b0 & 0x20) b |= PI_WO_4;
  if (b0 & 0x10) b |= PI_WO_8;
  if (b0 & 0x04) b |= PI_WO_10;
  if (b1 & 0x02) b |= PI_WO_20;
  if (!(s->sflags & SF_SIBLING)) b |= PI_WO_SYSMENU;
  if (s->sflags & SF_NO_TITLE) b |= PI_WO_CAPTION;
  if (!(s->sflags & SF_MARKS_DOWN)) b |= PI_WO_BORDER;
  if ((s->sflags & SF_FIXED_SIZE) || shown) b |= PI_WO_SIZING;
  if (b1 & 0x40) b |= PI_WO_TOPMOST;
  if ((b1 & 0x80) || shown) b |= PI_WO_800;
  // Topmost counts only together with PI_WO_800. The next test reads both bits, so this has to be
  // settled before it.
  if (!(b & PI_WO_800)) b &= ~PI_WO_TOPMOST;
  // The bit stays off in one case: a window with PI_WO_800, without topmost, and with bit 0x10 of
  // the third byte clear.
  if ((b2 & 0x10) || shown || !(b & PI_WO_800) || (b & PI_WO_TOPMOST)) b |= PI_WO_1000;
  if (bits) *bits = b;
  return 0;
}

int pi_form_option_8(const pi_form_rec *form) {
  uint32_t b = 0;
  return form && pi_form_state_flags(&b, form) == 0 && (b & PI_WO_8) ? 1 : 0;
}

int pi_form_option_4(const pi_form_rec *form) {
  uint32_t b = 0;
  return form && pi_form_state_flags(&b, form) == 0 && (b & PI_WO_4) ? 1 : 0;
}

void pi_form_title(const pi_form_rec *form, char *buffer, int size) {
  if (!buffer || size <= 0) return;
  // Ended first, so that the return below leaves an empty string and not old buffer contents.
  buffer[0] = '\0';
  if (!form || !form->screen) return;
  char title[256] = "";
  exe_window_title(form->screen, title);
  const char *shown = pi_translate_text(1, title);
  // A title longer than the buffer is cut to size - 1 characters and still ended.
  std::snprintf(buffer, static_cast<size_t>(size), "%s", shown ? shown : "");
}

const char *pi_form_display_prop(const pi_form_rec *form, int item) {
  if (!form) return nullptr;
  const bool design = pi_screen_design_mode(form->screen) != 0;
  // The screen editor's own record that would release icon and pointer in
  // design mode is not kept by this engine: they stay withheld there.
  if ((item == PI_DISP_ICON || item == PI_DISP_POINTER) && design) return nullptr;
  if (item == PI_DISP_TITLE) {
    if (design) return nullptr;
    // Window creation moves the title out of the display record into title_override, so the
    // override is the place to look first.
    if (form->title_override) return form->title_override;
  }
  return pi_display_string(form->display, item);
}

int pi_form_display_flag(const pi_form_rec *form, int flag) { return form ? pi_display_flag(form->display, flag) : 0; }

int pi_form_flag5(const pi_form_rec *form) { return form && (form->state & PI_FS_RESCALING) ? 1 : 0; }
void pi_form_set_flag5(pi_form_rec *form, int on) {
  if (!form) return;
  if (on) form->state |= PI_FS_RESCALING;
  else form->state &= ~PI_FS_RESCALING;
}
int pi_form_flag10(const pi_form_rec *form) { return form && (form->state & PI_FS_FLAG10) ? 1 : 0; }
void pi_form_set_flag10(pi_form_rec *form, int on) {
  if (!form) return;
  if (on) form->state |= PI_FS_FLAG10;
  else form->state &= ~PI_FS_FLAG10;
}
int pi_form_flag14(const pi_form_rec *form) { return form && (form->state & PI_FS_FLAG14) ? 1 : 0; }
int pi_form_no_hide(const pi_form_rec *form) { return form && (form->state & PI_FS_NO_HIDE) ? 1 : 0; }

// The no-hide bit from PI_N_SCREEN_FLAG16; -1 for a screen without form.
int pi_form_set_no_hide(void *screen, int on) {
  pi_form_rec *form = pi_form_of(static_cast<scr_record *>(screen));
  if (!form) return -1;
  // Affects later requests: schedule_hide reads the bit when it is called, and a hide already
  // registered is left as it is.
  if (on) form->state |= PI_FS_NO_HIDE;
  else form->state &= ~PI_FS_NO_HIDE;
  return 0;
}

ext_node *pi_field_ext_add(void *field, ext_node *node) {
  return field ? fld_ext_add(static_cast<fld_record *>(field), node) : nullptr;
}
ext_node *pi_field_ext_remove(void *field, int tag) {
  return field ? fld_ext_remove(static_cast<fld_record *>(field), tag, 0) : nullptr;
}
ext_node *pi_field_ext_find(void *field, int tag) {
  return field ? ext_find(&static_cast<fld_record *>(field)->ext, tag) : nullptr;
}

ext_node *pi_screen_ext_add(scr_record *screen, ext_node *node) { return screen ? ext_add(&screen->ext, node) : nullptr; }
ext_node *pi_screen_ext_remove(scr_record *screen, int tag) { return screen ? ext_remove(&screen->ext, tag, 0) : nullptr; }
ext_node *pi_screen_ext_find(scr_record *screen, int tag) { return screen ? ext_find(&screen->ext, tag) : nullptr; }

ext_node *pi_text_ext_add(void *text, ext_node *node) {
  return text ? ext_add(&static_cast<obj_display_text *>(text)->ext, node) : nullptr;
}
ext_node *pi_text_ext_remove(void *text, int tag) {
  return text ? ext_remove(&static_cast<obj_display_text *>(text)->ext, tag, 0) : nullptr;
}
ext_node *pi_text_ext_find(void *text, int tag) {
  return text ? ext_find(&static_cast<obj_display_text *>(text)->ext, tag) : nullptr;
}

ext_node *pi_box_ext_add(void *box, ext_node *node) { return box ? ext_add(&static_cast<obj_box *>(box)->ext, node) : nullptr; }
ext_node *pi_box_ext_remove(void *box, int tag) {
  return box ? ext_remove(&static_cast<obj_box *>(box)->ext, tag, 0) : nullptr;
}
ext_node *pi_box_ext_find(void *box, int tag) { return box ? ext_find(&static_cast<obj_box *>(box)->ext, tag) : nullptr; }

}
