// Splitters through the driver (pi_splitters.h).
#include "pi/pi_splitters.h"

#include "display/splitters.h"
#include "foundation/hooks/splitter.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_registry.h"

namespace {

// Creates and destroys driver splitters for framesets and passes size, pane and recalculation
// requests on to the driver. A record of tag 4 on the frameset's extension chain ties it to its
// form and shows that a driver splitter exists. Control enters through pi_splitter_hook once
// pi_splitter_install has put it in the slot; codes it does not handle go on to the hook kept in
// previous().
constexpr int kRecordTag = 4;
constexpr uint32_t kFramesetKind = 17;

splitter_hook_fn &previous() {
  static splitter_hook_fn hook = nullptr;
  return hook;
}

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

bool is_frameset(const void *object) {
  return object && static_cast<const obj_header *>(object)->kind == kFramesetKind;
}

// The frameset a pane holds, or null.
split_splitter *nested(split_pane *pane) {
  return pane && is_frameset(pane->shows) ? reinterpret_cast<split_splitter *>(pane->shows) : nullptr;
}

void remove_record(split_splitter *f) { ext_remove(&f->ext, kRecordTag, 1); }

// Outer first: the frameset's splitter, then those of the framesets in its
// panes, row by row.
int create(pi_form_rec *form, split_splitter *f) {
  auto *rec = reinterpret_cast<pi_splitter_rec *>(ext_new(kRecordTag, sizeof(pi_splitter_rec)));
  if (!rec) return -1;
  rec->frameset = f;
  rec->form = form;
  ext_add(&f->ext, &rec->head);
  // Two driver steps, undone in reverse if one fails. Any nonzero result fails this one, while
  // PI_OP_SPLIT_CREATE fails only on a negative result.
  if (drv(PI_OP_SPLIT_CREATE_EXT, 0, rec) != 0) {
    drv(PI_OP_SPLIT_DESTROY_EXT, 0, rec);
    remove_record(f);
    return -1;
  }
  if (const int r = drv(PI_OP_SPLIT_CREATE, 0, rec); r < 0) {
    drv(PI_OP_SPLIT_DESTROY_EXT, 0, rec);
    remove_record(f);
    return r;
  }
  // Cells are one array in row order: 2 rows of 3 columns run from 0 to 5. The recursion comes
  // after this frameset's own splitter, so the outer one exists first.
  for (int i = 0; f->cells && i < f->rows * f->cols; ++i)
    if (split_splitter *inner = nested(&f->cells[i]))
      if (const int r = create(form, inner)) return r;
  pi_update_registry(form, PI_REG_GEOMETRY);
  return 0;
}

// Inner first, depth first, then the frameset's own.
void destroy(split_splitter *f, int arg) {
  pi_splitter_rec *rec = pi_splitter_record(f);
  // Without a record the walk stops here, and framesets in its panes are not visited.
  if (!rec) return;
  for (int i = 0; f->cells && i < f->rows * f->cols; ++i)
    if (split_splitter *inner = nested(&f->cells[i])) destroy(inner, arg);
  drv(PI_OP_SPLIT_DESTROY, arg, rec);
  // The driver's extension data goes only with arg 0; the record leaves the chain either way, last
  // because the driver calls need it.
  if (arg == 0) drv(PI_OP_SPLIT_DESTROY_EXT, 0, rec);
  remove_record(f);
}

split_node *framesets_of(pi_form_rec *form) {
  scr_record *s = form ? form->screen : nullptr;
  return s ? reinterpret_cast<split_node *>(ext_find(&s->ext, SPLIT_LIST_TAG)) : nullptr;
}

}  // namespace

extern "C" {

pi_splitter_rec *pi_splitter_record(split_splitter *f) {
  if (!is_frameset(f)) return nullptr;
  return reinterpret_cast<pi_splitter_rec *>(ext_find(&f->ext, kRecordTag));
}

void pi_splitter_install(void) {
  // A second install must not save the hook as its own predecessor, or the default case would call
  // itself without end.
  if (splitter_hook == pi_splitter_hook) return;
  if (!splitter_hook) split_install_hook();
  previous() = splitter_hook;
  splitter_hook = pi_splitter_hook;
}

void pi_splitter_uninstall(void) {
  // If another hook has since been put in front, the slot is left alone.
  if (splitter_hook != pi_splitter_hook) return;
  splitter_hook = previous();
  previous() = nullptr;
}

int pi_splitter_hook(int code, int arg, void *data) {
  switch (code) {
    case SPLIT_OP_FORM_WINDOW: {
      auto *form = static_cast<pi_form_rec *>(data);
      if (!form || !form->screen) return -1;
      split_node *node = framesets_of(form);
      // Nested framesets are skipped because create reaches them from the outer one; those with a
      // record are skipped so that a repeated request adds nothing twice.
      for (split_splitter *f = node ? node->first : nullptr; f; f = f->next)
        if (!f->nested_in && !pi_splitter_record(f))
          if (const int r = create(form, f)) return r;
      return 0;
    }
    case SPLIT_OP_PANE: return drv(PI_OP_SPLIT_GET_PANE, 0, data);
    case SPLIT_OP_RECALC: {
      auto *form = static_cast<pi_form_rec *>(data);
      if (split_node *node = framesets_of(form); node && node->first) drv(PI_OP_SPLIT_RECALC, 0, form);
      return 0;
    }
    case SPLIT_OP_SIZES_READ:
    case SPLIT_OP_SIZES_SET: {
      pi_splitter_rec *rec = pi_splitter_record(static_cast<split_splitter *>(data));
      if (!rec) return -1;
      return drv(code == SPLIT_OP_SIZES_READ ? PI_OP_SPLIT_GET_SIZES : PI_OP_SPLIT_SET_SIZES, 0, rec);
    }
    case SPLIT_OP_REBUILT: {
      auto *f = static_cast<split_splitter *>(data);
      if (!is_frameset(f) || !f->screen) return -2;
      pi_form_rec *form = pi_form_of(f->screen);
      if (!form) return -2;
      // Without a window there is nothing to attach a splitter to yet, which counts as success.
      if (!(form->state & PI_FS_WINDOW)) return 0;
      return pi_splitter_record(f) ? 0 : create(form, f);
    }
    case SPLIT_OP_OLD_LAYOUT: {
      auto *f = static_cast<split_splitter *>(data);
      if (!is_frameset(f)) return 0;
      if (!f->screen) return -2;
      destroy(f, arg);
      return 0;
    }
    default: return previous() ? previous()(code, arg, data) : 0;
  }
}

}
