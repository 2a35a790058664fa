// Resident forms and the memory form table.
#include "screen/resident_forms.h"

#include "display/menus.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/streams/record_file.h"
#include "screen/edits.h"
#include "screen/form_readers.h"
#include "screen/notify.h"
#include "screen/screen_state.h"

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

namespace {


// The result is allocated memory that the caller owns: find frees it after comparing, while
// sm_svscreen stores it in the new node.
char *normalise(const char *name) {
  // The screen extension (SMFEXTENSION, else "scr") when the name has none.
  return rt_make_file_name(name, nullptr, cf_type_extension(CF_TYPE_SCREEN), FN_ADD_IF_NONE);
}

// Tries the node of the previous hit before walking the list, so repeated calls with one name stay
// cheap. A miss leaves that remembered node as it was. The name is normalised first, so with the
// default extension "main" and "main.scr" reach the same node.
ffile_resident_node *find(const char *name) {
  if (!name || !scr_st().resident.list) return nullptr;
  char *n = normalise(name);
  if (!n) return nullptr;
  ffile_resident_node *hit = nullptr;
  if (scr_st().resident.last && rt_name_compare(scr_st().resident.last->name, n) == 0) {
    hit = scr_st().resident.last;
  } else {
    for (ffile_resident_node *p = scr_st().resident.list; p; p = p->next)
      if (rt_name_compare(p->name, n) == 0) {
        hit = p;
        break;
      }
  }
  sm_ffree(n);
  if (hit) scr_st().resident.last = hit;
  return hit;
}

// A kept record may still be open; the current screen counts as open even
// while it is being built and not yet pushed.
bool on_stack(scr_record *s) {
  return s && (exe_window_number(s) >= 0 || s == exe_current_screen());
}

// Frees a kept record unless it is still open; 1 when freed.
int free_saved(scr_record *s) {
  // A null record counts as freed, so callers need not test for one. With 0 the record is
  // untouched and still in use by the open screens.
  if (!s) return 1;
  if (on_stack(s)) return 0;
  ffile_close_screen(s);
  sm_ffree(s);
  return 1;
}

// Forgets one resident name; a name that is not listed is ignored. The walk needs no end test
// because find has just proved the node is in the list.
void remove_name(const char *name) {
  ffile_resident_node *n = find(name);
  if (!n) return;
  ffile_resident_node **link = &scr_st().resident.list;
  while (*link != n) link = &(*link)->next;
  *link = n->next;
  // find reads the name of this remembered node on its next call, so it must not outlive the node.
  if (scr_st().resident.last == n) scr_st().resident.last = nullptr;
  // The result is ignored on purpose: a record that is still open stays alive, and the node simply
  // drops its pointer to it.
  free_saved(n->saved);
  sm_ffree(n->name);
  sm_ffree(n);
}

// Plain byte order, with no extension added, unlike resident names. Sorting and searching both use
// it and must keep agreeing.
bool by_name(const ffile_memory_form &a, const ffile_memory_form &b) {
  return std::strcmp(a.name, b.name) < 0;
}

}  // namespace

namespace fw::screen {
void resident_reset() {
  while (ffile_resident_node *n = scr_st().resident.list) {
    // The head moves on before the node is freed, so the list never points at released memory.
    scr_st().resident.list = n->next;
    free_saved(n->saved);
    sm_ffree(n->name);
    sm_ffree(n);
  }
  scr_st().resident.last = nullptr;
  scr_st().resident.table.clear();
  // Gives the storage back as well; ffile_memforms_clear only empties the table.
  scr_st().resident.table.shrink_to_fit();
}
}  // namespace fw::screen

extern "C" {

// Adds names to the resident list without loading anything. Null and already listed names are
// skipped and are not errors, and a name repeated within one call is caught because its first copy
// is already linked. When memory runs out for one name the result becomes 1, but the remaining
// names are still tried.
int sm_svscreen(char **names, int count) {
  int rc = 0;
  for (int i = 0; names && i < count; ++i) {
    if (!names[i] || find(names[i])) continue;
    auto *n = static_cast<ffile_resident_node *>(mem_zalloc(sizeof(ffile_resident_node)));
    char *norm = n ? normalise(names[i]) : nullptr;
    if (!norm) {
      sm_ffree(n);
      rc = 1;
      continue;
    }
    n->name = norm;
    n->next = scr_st().resident.list;
    scr_st().resident.list = n;
  }
  return rc;
}

int sm_unsvscreen(char **names, int count) {
  for (int i = 0; names && i < count; ++i) remove_name(names[i]);
  return 0;
}

int sm_issv(const char *name) { return find(name) ? 1 : 0; }

int sm_unload_screen(const char *name) {
  remove_name(name);
  return 0;
}

// Makes the name resident and, under a display driver, builds the screen once. A null name or a
// failed listing gives -3, and a name already listed returns 0 without building again.
int sm_load_screen(const char *name) {
  if (!name) return -3;
  if (find(name)) return 0;
  char *names[] = {const_cast<char *>(name)};
  if (sm_svscreen(names, 1) != 0) return -3;
  scr_record *cur = exe_current_screen();
  // The named screen is already the current one, so there is no need to build it. The name was
  // listed just above, so a current screen that is not resident gives null here and does not
  // match.
  if (cur && cur->name && find(cur->name) == find(name)) return 0;
  if (!fw::screen::have_pi()) return 0;
  // Under a display driver the screen is built at once, at the cursor, so the
  // driver can prepare its window; closing it keeps the record.
  int rc = sm_r_at_cur(name);
  // The name stays in the resident list even when the build fails.
  if (rc != 0) return rc;
  scr_record *built = exe_current_screen();
  // The answer to this first notification is what the caller gets; the one sent after the close is
  // not looked at.
  int answer = fw::screen::notify(PI_N_SCREEN_FLAG16, 1, built);
  if (answer == 0) disp_update();
  sm_close_screen();
  fw::screen::notify(PI_N_SCREEN_FLAG16, 0, built);
  return answer;
}

// Returns 1 when ffile_resident_open has a record to work from, which makes this the call to make
// first. Only a row of -1 also searches the open screens.
int ffile_resident_check(const char *name, int row) {
  ffile_resident_node *n = find(name);
  if (!n) return 0;
  if (n->saved) return 1;
  if (row == -1) {
    // An open screen of the same name, oldest first, is reopened from its record.
    scr_record *w = nullptr;
    for (int i = 0; exe_window_by_number(i, &w) >= 0; ++i) {
      if (!w->name) continue;
      char *a = normalise(w->name);
      bool same = a && rt_name_compare(a, n->name) == 0;
      sm_ffree(a);
      if (same) {
        // The record is still open at this point; the on_stack test in free_saved keeps it from
        // being freed through the node.
        n->saved = w;
        return 1;
      }
    }
  }
  return 0;
}

// Gives -1 when nothing is kept under the name and -3 when the record cannot be opened.
int ffile_resident_open(const char *name, int row, int col) {
  ffile_resident_node *n = find(name);
  if (!n || !n->saved) return -1;
  scr_record *rec = n->saved;
  // A window needs both a current screen beneath it and a row of 0 or more; otherwise the record
  // opens as a form.
  scr_record *s = exe_current_screen() && row >= 0 ? ffile_open_window(rec, row, col)
                                                    : ffile_open_form(rec);
  if (!s) return -3;
  s->sflags |= SF_JUST_OPENED;
  // The record is in use again, so the node lets go of it until ffile_resident_keep stores it
  // back. A failed open has returned before this and leaves it kept.
  n->saved = nullptr;
  if (!exe_opts_defer_get()) exe_screen_start(1);
  if (exe_current_screen() != s) return 0;  // its entry processing moved on
  // Every array starts afresh: date/time arrays cleared, no occurrence
  // modified or validated.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // Handles each array once, at its first element: a five-element array is treated at element 0
    // and its other four are passed over.
    if (!e || e != &e->field->elems[0]) continue;
    if (e->field->scroll) scrl_set_top(e->number, 1, -1);
    if (ext_edit_find(&e->field->ext, ED_SDATETIME)) sm_clear_array(e->number);
    sm_t_bitop(e->number, BIT_CLR, N_MDT);
    sm_t_bitop(e->number, BIT_CLR, N_VALIDED);
  }
  return 0;
}

// Returns 1 when the node has taken the current screen's record, and 0 when it has not.
int ffile_resident_keep(void) {
  scr_record *s = exe_current_screen();
  if (!s || !s->name || !scr_st().resident.list) return 0;
  ffile_resident_node *n = find(s->name);
  if (!n) return 0;
  // A node holds one record. If two screens of one name are open and the other is already stored,
  // that one cannot be freed, so the current screen is not kept.
  if (n->saved && n->saved != s) {
    if (!free_saved(n->saved)) return 0;
  }
  n->saved = s;
  return 1;
}

// The list ends at the first row with a null image. Each row's own size is ignored and stored as
// 0, so these images are later handed out with length 65520.
int ffile_memforms_add_list(const ffile_memory_form *rows) {
  if (!rows) return 0;
  size_t n = 0;
  while (rows[n].image) ++n;
  try {
    for (size_t i = 0; i < n; ++i) scr_st().resident.table.push_back({rows[i].name, rows[i].image, 0});
  } catch (...) {
    return -1;
  }
  // The lookup is a binary search and needs this order. Stability keeps rows of equal name in the
  // order they were added, so the earliest one is found.
  std::stable_sort(scr_st().resident.table.begin(), scr_st().resident.table.end(), by_name);
  return 0;
}

int ffile_memforms_add(const char *name, const void *image, int size) {
  if (!name || !image) return -1;
  try {
    scr_st().resident.table.push_back({name, image, size});
  } catch (...) {
    return -1;
  }
  std::stable_sort(scr_st().resident.table.begin(), scr_st().resident.table.end(), by_name);
  return 0;
}

void ffile_memforms_clear(void) { scr_st().resident.table.clear(); }

// The result points into the table, so adding rows or clearing it can leave the pointer invalid.
const ffile_memory_form *ffile_memforms_find(const char *name) {
  if (!name || scr_st().resident.table.empty()) return nullptr;
  ffile_memory_form key{name, nullptr, 0};
  auto it = std::lower_bound(scr_st().resident.table.begin(), scr_st().resident.table.end(), key, by_name);
  return it != scr_st().resident.table.end() && std::strcmp(it->name, name) == 0 ? &*it : nullptr;
}

// Returns the index of the row at which fn answered non-zero, or the row count if it never did:
// with three rows, stopping at the second gives 1 and a full walk gives 3.
int ffile_memforms_walk(ffile_memforms_fn fn, void *user) {
  int i = 0;
  for (; fn && i < static_cast<int>(scr_st().resident.table.size()); ++i)
    if (fn(scr_st().resident.table[i].name, user)) break;
  return i;
}

const void *ffile_memforms_image(const char *name) {
  const ffile_memory_form *r = ffile_memforms_find(name);
  return r ? r->image : nullptr;
}

const void *ffile_memforms_lookup(const char *name, int *length) {
  // While a menu runs, the menu driver hands out the menu screens it makes.
  if (const void *image = menu_driver_image(name, length)) return image;
  const ffile_memory_form *r = ffile_memforms_find(name);
  if (!r) return nullptr;
  if (length) *length = r->size ? r->size : 65520;
  return r->image;
}

// Takes the same order as ffile_memforms_lookup, menu driver first and table second, and applies
// the same length for size 0; the two should change together.
cfile *ffile_memforms_open(const char *name) {
  int length = 0;
  if (const void *image = menu_driver_image(name, &length)) return cf_open_memory_data(image, length);
  const ffile_memory_form *r = ffile_memforms_find(name);
  if (!r) return nullptr;
  return cf_open_memory_data(r->image, r->size ? r->size : 65520);
}

}  // extern "C"
