// Display-text property handlers (object kind 3): position, length,
// size-to-contents, name and label.
#include <cstring>

#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/texts_boxes.h"

using fw::screen::have_pi;
using fw::screen::notify;

namespace {

obj_display_text *text_of(prop_access *a) { return static_cast<obj_display_text *>(a->object); }

// The text must still fit on its screen, unless an interactive editor under
// a display driver places it.
bool fits(obj_display_text *t, int row, int col, int length, int flags) {
  if (have_pi() && (flags & PROP_F_INTERACTIVE)) return true;
  scr_record *s = t->screen;
  return !s || (row < s->rows && col + length <= s->cols);
}

void tell_size(obj_display_text *t) {
  obj_ref ref{OBJ_TEXT, t};
  notify(PI_N_SIZE_TO_CONTENTS, PR_SIZE_TO_CONTENTS, &ref);
  ext_pi_set(&t->ext, 14, 0, nullptr);
  notify(PI_N_PROP_CHANGED, 14, &ref);
}

int resize(obj_display_text *t, int length) {
  if (length < t->length) scr_display_text_redraw(t);
  if (scr_display_text_resize(t, length) < 0) return PR_E_MALLOC;
  scr_display_text_redraw(t);
  if (have_pi()) tell_size(t);
  return 0;
}

int position_get(prop_access *a) {
  obj_display_text *t = text_of(a);
  switch (a->property) {
    case PR_START_ROW: return prop_result_int(a, t->row + 1);
    case PR_START_COLUMN: return prop_result_int(a, t->col + 1);
    default: return prop_result_int(a, t->length);
  }
}

int position_set(prop_access *a) {
  obj_display_text *t = text_of(a);
  int rc = prop_check_range(a, 1, 255);
  if (rc < 0) return rc;
  fw::props::web_tell_change(a);
  int row = t->row, col = t->col, length = t->length;
  if (a->property == PR_START_ROW) row = a->ival - 1;
  else if (a->property == PR_START_COLUMN) col = a->ival - 1;
  else length = a->ival;
  if (!fits(t, row, col, length, a->flags)) return PR_E_BEYOND_SCREEN;
  if (a->property != PR_LENGTH) {
    scr_display_text_move(t, row, col);
    return 0;
  }
  ext_edit_set(&t->ext, ED_SIZE_TO_CONTENTS, nullptr, 0);
  return resize(t, length);
}

int fit_get(prop_access *a) {
  return prop_result_bool(a, edit_is_size_to_contents(obj_ref{OBJ_TEXT, a->object}) > 0);
}

int fit_set(prop_access *a) {
  obj_display_text *t = text_of(a);
  obj_ref ref{OBJ_TEXT, t};
  if (!a->ival) {
    bool both = ext_pi_get(&t->ext, 13, nullptr) && ext_pi_get(&t->ext, 14, nullptr);
    ext_edit_set(&t->ext, ED_SIZE_TO_CONTENTS, nullptr, 0);
    if (have_pi() && !both) notify(PI_N_PROP_CHANGED, 0, &ref);
    return 0;
  }
  if (have_pi() && ext_pi_get(&t->ext, 28, nullptr)) return 0;  // a text showing an image
  int length = t->length;
  while (length > 1 && (t->text[length - 1] == ' ' || t->text[length - 1] == '\0')) --length;
  if (length != t->length) {
    int rc = resize(t, length);
    if (rc < 0) return rc;
  }
  if (ext_edit_set_str(&t->ext, ED_SIZE_TO_CONTENTS, "1") < 0) return PR_E_MALLOC;
  if (have_pi()) {
    ext_pi_set(&t->ext, 14, 0, nullptr);
    ext_pi_set(&t->ext, 13, 0, nullptr);
    notify(PI_N_PROP_CHANGED, 0, &ref);
  }
  return 0;
}

int name_get(prop_access *a) {
  const char *n = obj_name(a->object);
  return prop_result_str(a, n ? n : "");
}
int name_set(prop_access *a) { return prop_set_obj_name(a, text_of(a)->screen, &text_of(a)->ext); }

int label_get(prop_access *a) {
  obj_display_text *t = text_of(a);
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  int n = t->text ? static_cast<int>(strnlen(t->text, t->length)) : 0;
  std::memcpy(out, t->text ? t->text : "", n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

int label_set(prop_access *a) {
  obj_display_text *t = text_of(a);
  const char *v = a->sval ? a->sval : "";
  int len = static_cast<int>(std::strlen(v));
  if (edit_is_size_to_contents(obj_ref{OBJ_TEXT, t}) > 0 && len > 0 && len != t->length) {
    if (!have_pi() && t->screen && t->col + len > t->screen->cols) return PR_E_BEYOND_SCREEN;
    int rc = resize(t, len > 255 ? 255 : len);
    if (rc < 0) return rc;
  } else {
    scr_display_text_redraw(t);
  }
  // Cut at, or padded with blanks to, the text's length.
  for (int i = 0; i < t->length; ++i) t->text[i] = i < len ? v[i] : ' ';
  notify(PI_N_LABEL_REFRESH, 0, t);
  return 0;
}

const prop_row_fn kTextRows[] = {{PR_START_ROW, 0, position_get, position_set},
                                 {PR_START_COLUMN, 0, position_get, position_set},
                                 {PR_LENGTH, 0, position_get, position_set},
                                 {PR_SIZE_TO_CONTENTS, ED_SIZE_TO_CONTENTS, fit_get, fit_set},
                                 {PR_NAME, 0, name_get, name_set},
                                 {PR_LABEL, 0, label_get, label_set},
                                 {0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_kind_desc *box_text_descs() {
  static const prop_kind_desc kDescs[] = {{OBJ_TEXT, kTextRows, PROP_ROW_FN, prop_row_get, prop_row_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
