// Restarting a table view's before images at the fixed points of the
// commands: a new fetch, a finished save, a copy, a view; and the version
// refresh that keeps the screen equal to what a save wrote.
#include <algorithm>
#include <cstdio>
#include <string>

#include "executive/field_arrays.h"
#include "foundation/memory.h"
#include "tm/bi_internal.h"

namespace {

using fw::tm::state;

// Frees the lists and builds them again for a tracking mode (0 or 2). A
// failed rebuild ends the restart there: images and ranges stay as they were.
int rebuild(tm_tv_info *r, int mode) {
  tm_tv_lists_free(r);
  if (int rc = tm_tracking_mode(mode)) return rc;
  return rd_nonselect_info(r->name, r, r->link);
}

void drop_images(tm_tv_info *r, bool ranges) {
  tm_bi_free_images(r);
  r->deleted_images = 0;
  if (ranges) tm_bi_free_ranges(r);
}

// A version read as the column's class reads it, plus `add`.
std::string bumped(const std::string &text, int type_class, int add) {
  char out[64];
  if (type_class == TM_CLASS_REAL) {
    double v = 0;
    if (std::sscanf(text.c_str(), "%lf", &v) != 1) v = 0;
    std::snprintf(out, sizeof out, "%.15g", v + add);
  } else {
    int v = 0;
    if (std::sscanf(text.c_str(), "%d", &v) != 1) v = 0;
    std::snprintf(out, sizeof out, "%d", v + add);
  }
  return out;
}

// Writes the versions UPDATE and INSERT gave the saved rows into their
// widgets; tracking is off meanwhile, the images go right after.
int version_refresh(tm_tv_info *r) {
  fw::tm::State &s = state();
  const int tracking = s.tracking;
  s.tracking = 0;
  int rc = 0;
  for (tm_bi_node *n = r->images_first; n; n = n->next) {
    if (n->state == TM_BI_DELETED) continue;
    const int st = tm_bi_state(r, n);
    const int o = n->occurrence;
    tm_col_entry *list = st == TM_BI_CHANGED ? r->update_cols : st == TM_BI_NEW ? r->insert_cols : nullptr;
    for (tm_col_entry *e = list; e; e = e->next) {
      if (!(e->flags & TMC_VERSION) || !e->widget) continue;
      fld_record *f = fw::tm::field_named(e->widget);
      if (!f) continue;
      std::string old;
      if (st == TM_BI_CHANGED) {
        bool found = false, same = false;
        old = fw::tm::record_lookup(r, e->widget, o, &found, &same);
        if (!found) fw::tm::occ_text(f, o, &old);
      } else {
        old = e->text ? e->text : "";
      }
      std::string v = bumped(fw::tm::strip_amount(f, o, old), e->type_class, st == TM_BI_CHANGED ? 1 : 0);
      if (!fw::tm::put_occ(f, o, v.c_str())) rc = -1;
    }
  }
  s.tracking = tracking;
  return rc;
}

}  // namespace

extern "C" {

int sm_bi_initialize(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  if (state().command.saving && r->special_cols)
    if (int rc = version_refresh(r)) return rc;
  if (int rc = rebuild(r, TM_TRACK_IMAGES)) return rc;
  drop_images(r, true);
  return 0;
}

int sm_bi_reinitialize(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  tm_bi_normalize(r);
  // The rows the save inserted count as fetched from now on.
  for (tm_bi_node *n = r->images_first; n; n = n->next)
    if (n->state == TM_BI_NEW) set_status(r, n->occurrence);
  if (state().command.saving && r->special_cols)
    if (int rc = version_refresh(r)) return rc;
  if (int rc = rebuild(r, TM_TRACK_IMAGES)) return rc;
  drop_images(r, false);
  return 0;
}

int tm_bi_copy_as_new(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  if (int rc = rebuild(r, TM_TRACK_IMAGES)) return rc;
  drop_images(r, true);
  if (!r->updatable) return 0;
  int n = 0;
  bool wrapped = false;
  for (tm_col_entry *e = r->select_cols; e; e = e->next) {
    fld_record *f = (e->flags & TMC_BOUND) ? fw::tm::field_named(e->widget) : nullptr;
    if (!f) continue;
    n = std::max(n, edit_fld_num_occurrences(f));
    wrapped = wrapped || fw::tm::is_wrapped(f);
  }
  if (n > 0 && wrapped) n = 1;
  for (int o = 1; o <= n; ++o) {
    int err = 0, err2 = 0;
    auto *image = static_cast<tm_bi_node *>(mem_zalloc(sizeof(tm_bi_node)));
    if (image) {
      image->key_values = save_bi(r->key_cols, o, r, 1, &err);
      image->select_values = save_bi(r->select_cols, o, r, 1, &err2);
    }
    if (!image || err || err2) {
      if (image) {
        tm_bi_cells_free(image->key_values);
        tm_bi_cells_free(image->select_values);
        sm_ffree(image);
      }
      return DM_TM_ERR_MALLOC;
    }
    image->state = TM_BI_NEW;
    image->occurrence = o;
    tm_bi_append(r, image);
  }
  return 0;
}

int tm_bi_forget(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  drop_images(r, false);
  return 0;
}

int tm_bi_view(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  if (int rc = rebuild(r, TM_TRACK_VIEW)) return rc;
  drop_images(r, true);
  return 0;
}

int tm_bi_drop(void) {
  tm_tv_info *r = tm_current_tv();
  if (!r) return -1;
  if (r->tracking == TM_TRACK_IMAGES) tm_tracking_mode(TM_TRACK_NONE);
  drop_images(r, true);
  return 0;
}

}  // extern "C"
