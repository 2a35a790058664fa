// Group entry, exit and validation, and the exit cascade run before the
// cursor moves to another element.
//
// Every group event goes, in a fixed order, to the executive event hook,
// the application's default group function and the group's own function
// named in one of its edits. Results: 0 go on; 1 go on, but the function
// moved the cursor elsewhere; -1 refused and the cursor or screen changed;
// -2 refused, stay where you are.
#include <cstdint>
#include <string>

#include "display/grids.h"
#include "display/tab_decks.h"
#include "display/zoom.h"
#include "executive/event_hooks.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/registry.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

// Group state bits passed to the group's functions.
constexpr uint8_t kValided = 0x20, kModified = 0x40;
// Event codes of EXE_EV_GROUP.
enum { kEntry = 0, kExit = 1, kValidation = 2 };

// A silent (design-mode) screen runs no group events.
int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

bool silent(const scr_record *s) { return s->sflags & SF_NOT_SHOWN; }

grp_record *group_at(scr_record *s, int n) {
  return n >= 1 && static_cast<uint32_t>(n) < s->n_groups ? s->group_table[n] : nullptr;
}

std::string edit_text(grp_record *g, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&g->ext, type, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

void tell_hook(grp_record *g, int code) {
  if (exe_event_hook) exe_event_hook(EXE_EV_GROUP, code, g, 0);
}

bool still_current(const scr_record *s, int32_t serial) {
  const scr_record *now = exe_current_screen();
  return now && now == s && now->serial == serial;
}

// Calls the group function named by edit `type` (0: the application's
// default group function) with the reason and the group's state bits.
int call_func(grp_record *g, int type, int reason) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  std::string fn = type ? edit_text(g, type) : std::string();
  reg_func_entry *row = nullptr;
  int kind = GROUP_FUNC;
  if (type) {
    if (fn.empty()) return 0;
    row = reg_lookup(GROUP_FUNC, fn.c_str());
  } else if (!(s->sflags & SF_QUIET)) {
    row = reg_hook(DFLT_GROUP_FUNC);
    kind = DFLT_GROUP_FUNC;
  }
  if (!row) return 0;
  std::string name = edit_text(g, ED_NAMED);
  const int flags = reason | (g->gflags & (kValided | kModified));
  const int32_t serial = s->serial;
  grp_record *before = s->cur_group;
  grp_func_event saved = exe_st().group_event;
  exe_st().group_event = grp_func_event{flags, name.c_str()};
  const int answer = reg_invoke(kind, row, flags, const_cast<char *>(name.c_str()));
  exe_st().group_event = saved;
  if (!still_current(s, serial)) return -1;
  if (answer != 0 && answer != 1 && g->n_members > 0) sm_gofield(g->first_elem + 1);
  if (!still_current(s, serial)) return -1;
  if (s->cur_group == before) return answer ? -2 : 0;
  return answer ? -1 : 1;
}

int negative_to_refusal(int r) { return r < 0 ? -1 : r; }

// The group of the field an element belongs to (0 none).
int group_of(const fld_element *e) {
  if (!e || !e->field) return 0;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&e->field->ext, EXT_GROUP_LINK));
  return link && link->group ? link->group->index : 0;
}

fld_element *entered_element(scr_record *s) {
  const int n = s->cur_elem_no;
  return n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

}  // namespace

extern "C" {

const grp_func_event *grp_current_event(void) { return exe_st().group_event.name ? &exe_st().group_event : nullptr; }

int grp_enter(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_group) return 0;
  grp_record *g = s->cur_group;
  if (silent(s)) {
    s->cur_group_no = g->index;
    return 0;
  }
  const int32_t serial = s->serial;
  tell_hook(g, kEntry);
  reason |= K_ENTRY;
  int r = bridge_event_hook ? bridge_event_hook(BRIDGE_EV_GROUP_ENTRY, g, reinterpret_cast<void *>(intptr_t(reason))) : 0;
  if (!still_current(s, serial)) return -1;
  if (r == 0) r = call_func(g, 0, reason);
  if (r == 0) r = call_func(g, ED_FE_CPROG, reason);
  if (r == 1) r = -1;
  if (r != -1 && still_current(s, serial)) s->cur_group_no = g->index;
  return r;
}

int grp_exit(int reason) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  grp_record *g = group_at(s, s->cur_group_no);
  if (!g || silent(s)) return 0;
  tell_hook(g, kExit);
  s->cur_group_no = 0;
  reason |= K_EXIT;
  int r = negative_to_refusal(call_func(g, ED_FX_CPROG, reason));
  r |= negative_to_refusal(call_func(g, 0, reason));
  if (bridge_event_hook)
    r |= negative_to_refusal(bridge_event_hook(BRIDGE_EV_GROUP_EXIT, g, reinterpret_cast<void *>(intptr_t(reason))));
  return r < 0 ? -1 : r;
}

int grp_validate(int group, int reason) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  grp_record *g = group_at(s, group);
  if (!g || silent(s)) return 0;
  tell_hook(g, kValidation);
  int r = bridge_event_hook
              ? negative_to_refusal(bridge_event_hook(BRIDGE_EV_GROUP_VALID, g, reinterpret_cast<void *>(intptr_t(reason))))
              : 0;
  if (r == 0) r = negative_to_refusal(call_func(g, ED_CPROG, reason));
  if (r == 0) r = negative_to_refusal(call_func(g, 0, reason));
  g->gflags |= kValided;
  return r;
}

int sm_n_gval(const char *name) {
  scr_record *s = exe_current_screen();
  const int n = s && name ? rt_group_index(name, s) : 0;
  if (n < 1) return -2;
  return grp_validate(n, K_USER) < 0 ? -1 : 0;
}

int grp_exit_pending(int reason, int validate) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_group_no) return 0;
  const int32_t serial = s->serial;
  int r = validate ? grp_validate(s->cur_group_no, reason) : 0;
  if (r >= 0 && still_current(s, serial)) r = grp_exit(reason);
  if (r != -2 && still_current(s, serial)) s->cur_group_no = 0;
  return r;
}

int grp_exit_toward(int reason, int validate, fld_element *target) {
  // The cascade runs on the form under a zoom window, toward the array
  // element the target stands for.
  zoom_aside aside;
  if (aside.left && target) target = zoom_element_to_underlying(target);
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  if (silent(s)) {
    s->cur_elem_no = s->cur_occ = s->cur_group_no = 0;
    s->cur_grid = nullptr;
    s->grid_state[0] = nullptr;
    return 0;
  }
  fld_element *entered = entered_element(s);
  if (target && entered && target->field == entered->field && (target->eflags[1] & EF1_WORD_WRAP) &&
      opt(OPT_WW_COMPATIBLE) != 1)
    return 0;
  const int32_t serial = s->serial;
  int r = val_field_exit(reason, validate);
  auto go_on = [&] {
    if (!still_current(s, serial)) return false;
    return r == 0 || (!validate && (!target || r != 1));
  };
  if (!go_on()) return r;
  obj_box *target_grid = target ? grid_of_member(target->field) : nullptr;
  const int target_row = target_grid ? grid_elem_row(target) : 0;
  if (s->cur_grid && (target_grid != s->cur_grid || target_row != grid_entered_row())) {
    r = grid_row_exit(reason);
    if (!go_on()) return r;
  }
  if (group_of(target) != s->cur_group_no && s->cur_group_no) {
    r = grp_exit_pending(reason, validate);
    if (!go_on()) return r;
  }
  if (s->cur_grid && target_grid != s->cur_grid) {
    r = grid_exit_pending(reason, validate);
    if (!go_on()) return r;
  }
  tab_card *entered_card = tab_entered_card(s);
  tab_card *target_card = target ? tab_card_of_position(target) : nullptr;
  if (entered_card && entered_card != target_card) r = tab_exit_cards(entered_card, target_card, reason);
  return r;
}

}  // extern "C"
