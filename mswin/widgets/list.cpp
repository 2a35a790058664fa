// List-box rules that need no window: the hold record, the row band to
// repaint and the scroll rules while redrawing is held.
#include "mswin/mw_widgets.h"

extern "C" {

void mw_list_hold_push(mw_list_extra *x, int acted) {
  if (x->hold_depth < 64) {
    const uint64_t bit = uint64_t{1} << x->hold_depth;
    x->hold_acted = acted ? (x->hold_acted | bit) : (x->hold_acted & ~bit);
  }
  ++x->hold_depth;
}

int mw_list_hold_pop(mw_list_extra *x) {
  if (x->hold_depth <= 0) {
    x->hold_depth = 0;
    return x->iDisable > 0 ? 1 : 0;
  }
  --x->hold_depth;
  // Beyond 64 nested holds every hold is taken to have acted.
  if (x->hold_depth >= 64) return 1;
  return (x->hold_acted >> x->hold_depth) & 1 ? 1 : 0;
}

int mw_list_row_band(int first, int count, int top, int visible, int *out_first, int *out_end) {
  if (first == -1) {
    first = 0;
    count = visible;
  } else {
    first -= top;
  }
  if (first < 0) {
    count += first;
    if (count <= 0) return 0;
    first = 0;
  }
  if (count <= 0 || first > visible) return 0;
  long end = static_cast<long>(first) + count;
  if (end > visible + 1) end = visible + 1;
  *out_first = first;
  *out_end = static_cast<int>(end);
  return 1;
}

int mw_list_top_rule(int held, int held_top, int top, int visible) {
  if (!held) return MW_LIST_TOP_NOW;
  if (top == held_top) return MW_LIST_TOP_SAME;
  const long distance = static_cast<long>(top) - held_top;
  return (distance > visible || -distance > visible) ? MW_LIST_TOP_FAR : MW_LIST_TOP_NEAR;
}

int mw_list_top_after_delete(int count, int removed, int visible) {
  const int t = count - removed - visible;
  return t > 0 ? t : 0;
}

}  // extern "C"
