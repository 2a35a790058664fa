// Splitters: the screen manager's side of split screens. Records and their
// screen-file records, linking panes to what they show after a screen is
// read, opening and reloading the screens shown in panes, freeing, finding,
// walking, and bringing a frameset's windows to the front.
#include "display/splitters.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/splitter.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/edits.h"
#include "screen/form_format.h"
#include "screen/properties/props_core.h"

namespace {

// Keeps the grids of panes that divide screens: a screen's extension chain holds the list of its
// splitters, and a screen shown in a pane carries a link back to that pane. Requests come in
// through split_hook, which hands them to the routines above it. Loading has two stages: the
// records build splitters and panes that know their content by name, then the start request turns
// those names into pointers and opens windows. A pane's pointer to its screen and the screen's
// link back are a pair, so code that breaks one must deal with the other.
enum { kSubStart = 0, kSubPane = 1, kSubSplitter = 2 };
constexpr int kContentScreen = 0, kContentSplitter = 17;

// The cast from the found node holds because ext_node is the first member of split_node; link_of
// relies on the same layout.
split_node *node_of(scr_record *s) {
  return s ? reinterpret_cast<split_node *>(ext_find(&s->ext, SPLIT_LIST_TAG)) : nullptr;
}

// A node alone proves nothing: a read request without data makes one with an empty list, so the
// list head is tested too.
bool has_splitters(scr_record *s) {
  split_node *n = node_of(s);
  return n && n->first;
}

// While a file is read this is the splitter whose record came last, which is how pane records find
// their owner.
split_splitter *last_of(split_node *n) {
  split_splitter *sp = n ? n->first : nullptr;
  while (sp && sp->next) sp = sp->next;
  return sp;
}

// Adding at the end keeps the list in creation order, which is also the order in which split_write
// puts the splitters in the file.
void append(split_node *n, split_splitter *sp) {
  split_splitter **at = &n->first;
  while (*at) at = &(*at)->next;
  *at = sp;
}

// Walks the links rather than the splitters, so removing the head needs no separate case. It reads
// sp->screen and sp->next, so it must run before sp is released.
void unlink(split_splitter *sp) {
  split_node *n = node_of(sp->screen);
  for (split_splitter **at = n ? &n->first : nullptr; at && *at; at = &(*at)->next)
    if (*at == sp) {
      *at = sp->next;
      return;
    }
}

// The data of a record after its header.
bool read_data(cfile *st, const cf_record_header *h, std::string &out) {
  // The record length counts its header, 6 bytes in the short form and 12 in the long one: a short
  // record of length 10 carries 4 data bytes. Lengths below the header size or data above 1 MiB
  // are refused before the string is sized.
  const long size = h->length - (h->short_form ? 6 : 12);
  if (size < 0 || size > (1L << 20)) return false;
  out.resize(static_cast<size_t>(size));
  return size == 0 || cf_read(st, out.data(), static_cast<int>(size)) == size;
}

// Takes an edit list from `data` at `at` (records, then a zero).
int take_edits(ext_node **list, const std::string &data, size_t at) {
  // The first byte of an edit is its length, itself included, so an edit takes at least 2 bytes
  // and must end within the data. With at = 2 and the bytes 3, a, b, 0 from there, q goes from 2
  // to 5 and stops at the zero, giving a list of 3 bytes. The end of the data also closes the
  // list.
  size_t q = at;
  while (q < data.size() && data[q]) {
    const auto len = static_cast<uint8_t>(data[q]);
    if (len < 2 || data.size() - q < len) return -1;
    q += len;
  }
  // No edits is a success that leaves the list as it was; -1 stands for malformed data and -5 for
  // a list that could not be stored.
  if (q == at) return 0;
  return ext_edits_replace(list, reinterpret_cast<const uint8_t *>(data.data() + at), static_cast<int>(q - at)) == 0 ? 0 : -5;
}

// Looks up the content edit whose kind byte matches, so a pane is asked separately for a screen
// name and for a splitter name. The name ends at its first zero byte or at the edit's length,
// whichever comes first, and a missing edit gives an empty string.
std::string content_name(split_pane *p, int kind) {
  int len = 0;
  const uint8_t *d = ext_edit_data_keyed(&p->ext, SPLIT_EDIT_CONTENT, kind, &len);
  if (!d || len <= 0) return "";
  return std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), static_cast<size_t>(len)));
}

split_pane_link *link_of(scr_record *s) {
  return s ? reinterpret_cast<split_pane_link *>(ext_find(&s->ext, SPLIT_PANE_TAG)) : nullptr;
}

// Breaks the tie between a screen and its pane from the screen's side. The pane is cleared only
// while it still points at this screen, because it may already have been emptied or given
// something else to show.
void drop_link(scr_record *s) {
  split_pane_link *l = link_of(s);
  if (!l) return;
  if (l->pane && l->pane->shows == reinterpret_cast<obj_header *>(s)) l->pane->shows = nullptr;
  ext_remove(&s->ext, SPLIT_PANE_TAG, 1);
}

// Goes through the front of the hook chain so that a presentation layer hears the op as well, and
// straight to split_hook when no hook is installed, so freeing nested splitters works either way.
int send(int op, int arg, void *data) { return splitter_hook ? splitter_hook(op, arg, data) : split_hook(op, arg, data); }

// Closes the window a pane shows, as the top window.
void close_shown(scr_record *shown) {
  // The link goes first, so that closing the window finds no pane to update.
  drop_link(shown);
  const int n = exe_window_number(shown);
  if (n < 0) return;
  sm_wselect(n);
  // The close call names no window, so it is made only if the selection really left this screen on
  // top.
  if (exe_top_screen() == shown) exe_close_window_now(0);
}

bool write_record(cfile *st, int subtype, const std::string &data) {
  cf_record_header h{};
  h.short_form = 1;
  h.type = SPLIT_RECORD;
  h.subtype = subtype;
  // The start marker is such a record: its length of 6 is just the short header.
  if (data.empty()) {  // a record without data: its header alone
    h.start = cf_seek(st, 0, SEEK_CUR);
    h.length = 6;
    return cf_write_header(st, &h) == 0;
  }
  if (cf_begin_record(st, &h) != 0) return false;
  if (!data.empty() && cf_write(st, data.data(), static_cast<int>(data.size())) != static_cast<int>(data.size())) return false;
  return cf_end_record(st, &h) == 0;
}

// An empty edit list is written as a single zero byte, so a splitter without settings has 3 data
// bytes: rows, columns and the zero.
std::string edit_list(ext_node *const *list) {
  const uint8_t *p = ext_edits_of(list);
  std::string out = p ? std::string(reinterpret_cast<const char *>(p), ext_edits_size(p)) : std::string();
  if (out.empty() || out.back() != '\0') out.push_back('\0');
  return out;
}

// One pass of bringing a frameset forward: the windows of the frameset with
// (or without) splitters of their own, from the bottom of the stack up to
// the window current when the pass begins. Each selection reorders the
// stack, so the windows are chosen before any is selected.
void walk_pass(scr_record *top, bool with_splitters) {
  scr_record *stop = exe_current_screen();
  // Serials are kept instead of pointers because selecting a window may close another, and a
  // serial can be checked for life before it is used.
  std::vector<int32_t> chosen;
  for (int i = 0;; ++i) {
    scr_record *w = nullptr;
    if (exe_window_by_number(i, &w) < 0 || !w) break;
    if (w != top && split_inside(top, w) && has_splitters(w) == with_splitters) chosen.push_back(w->serial);
    if (w == stop) break;
  }
  for (int32_t serial : chosen) {
    if (!exe_window_alive(serial)) continue;  // closed by an earlier selection
    // Window numbers shift with each selection, so the serial is looked up afresh from number 0.
    for (int i = 0;; ++i) {
      scr_record *w = nullptr;
      if (exe_window_by_number(i, &w) < 0 || !w) break;
      if (w->serial == serial) {
        exe_wselect_screen(w);
        break;
      }
    }
  }
}

}  // namespace

extern "C" {

// Leaves a hook that is already there alone, so a presentation layer chained in front is not cut
// off. split_component_start, by contrast, replaces whatever is installed, and
// split_component_stop clears the pointer only while it is split_hook itself.
void split_install_hook(void) {
  if (!splitter_hook) splitter_hook = split_hook;
}

void split_component_start(void) { splitter_hook = split_hook; }
void split_component_stop(void) {
  if (splitter_hook == split_hook) splitter_hook = nullptr;
}

split_node *split_node_get(void) {
  // Without a current screen the result is null and no message is given; the message is for a
  // failed allocation.
  scr_record *s = exe_current_screen();
  if (!s) return nullptr;
  if (split_node *n = node_of(s)) return n;
  auto *n = reinterpret_cast<split_node *>(ext_get_or_add(s, SPLIT_LIST_TAG, sizeof(split_node)));
  if (!n) sm_fqui_msg(SM_MALLOC, nullptr);
  return n;
}

// Needs rows, cols and screen set on the splitter beforehand. The block is zeroed, so panes start
// with no edits and nothing shown. They keep the splitter's address, so the splitter must stay
// where it is in memory.
split_pane *split_cells_alloc(split_splitter *sp) {
  const int n = sp->rows * sp->cols;
  if (n <= 0) return nullptr;
  auto *cells = static_cast<split_pane *>(mem_zalloc(sizeof(split_pane) * static_cast<size_t>(n)));
  if (!cells) return nullptr;
  for (int i = 0; i < n; ++i) {
    cells[i].kind = OBJ_PANE;
    cells[i].screen = sp->screen;
    cells[i].splitter = sp;
  }
  return cells;
}

split_pane *split_make_panes(split_splitter *sp) { return split_cells_alloc(sp); }

split_splitter *split_new(scr_record *s, int rows, int cols) {
  if (!s || rows < 1 || cols < 1 || rows > SPLIT_MAX || cols > SPLIT_MAX) return nullptr;
  auto *n = reinterpret_cast<split_node *>(ext_get_or_add(s, SPLIT_LIST_TAG, sizeof(split_node)));
  auto *sp = static_cast<split_splitter *>(mem_zalloc(sizeof(split_splitter)));
  if (!n || !sp) {
    sm_ffree(sp);
    return nullptr;
  }
  sp->kind = OBJ_FRAMESET;
  sp->screen = s;
  sp->rows = rows;
  sp->cols = cols;
  sp->cells = split_make_panes(sp);
  if (!sp->cells) {
    sm_ffree(sp);
    return nullptr;
  }
  // The splitter joins the list only after its panes exist, so the early returns above leave
  // nothing to unlink.
  append(n, sp);
  // Naming is best effort: a pane for which no name can be made stays unnamed and the splitter is
  // still returned.
  for (int i = 0; i < rows * cols; ++i)
    if (char *name = obj_default_name(s, "pane")) ext_edit_set_str(&sp->cells[i].ext, ED_NAMED, name);
  return sp;
}

// Builds a splitter on the current screen from one record: a byte of rows, a byte of columns, then
// the edits from offset 2. Bad data gives -1 and lack of memory -5. The panes are blank until
// their own records follow.
int split_read_splitter(cfile *st, const cf_record_header *h) {
  std::string data;
  if (!read_data(st, h, data)) return -1;
  split_node *n = split_node_get();
  if (!n) return -5;
  if (data.size() < 2) return -1;
  const int rows = static_cast<uint8_t>(data[0]), cols = static_cast<uint8_t>(data[1]);
  if (rows < 1 || cols < 1 || rows > SPLIT_MAX || cols > SPLIT_MAX) return -1;
  auto *sp = static_cast<split_splitter *>(mem_zalloc(sizeof(split_splitter)));
  if (!sp) return -5;
  sp->kind = OBJ_FRAMESET;
  sp->screen = exe_current_screen();
  sp->rows = rows;
  sp->cols = cols;
  sp->cells = split_make_panes(sp);
  const int rc = sp->cells ? take_edits(&sp->ext, data, 2) : -5;
  // Nothing has been added to the screen's list yet, so a failure only has to release the parts
  // made here.
  if (rc != 0) {
    ext_free_chain(sp->ext);
    sm_ffree(sp->cells);
    sm_ffree(sp);
    return rc;
  }
  append(n, sp);
  return 0;
}

int split_read_pane(cfile *st, const cf_record_header *h) {
  std::string data;
  if (!read_data(st, h, data)) return -1;
  // A pane record does not name its splitter. It belongs to the splitter read last, so the file
  // must keep a splitter's panes directly behind it, as split_write does.
  split_splitter *sp = last_of(node_of(exe_current_screen()));
  if (!sp || data.size() < 2) return -1;
  const int row = static_cast<uint8_t>(data[0]), col = static_cast<uint8_t>(data[1]);
  if (row >= sp->rows || col >= sp->cols) return 0;  // no such pane: ignored
  // Panes lie row after row: in a grid of 3 columns, row 1 and column 2 is cell 1 * 3 + 2 = 5.
  split_pane *p = &sp->cells[row * sp->cols + col];
  return take_edits(&p->ext, data, 2);
}

// Takes a splitter apart from the inside out: the contents of its panes, the panes, the holding
// pane's tie, then the splitter itself. When it was nested, the holding pane takes over the edits
// of the first pane, and so its name and content.
void split_free(split_splitter *sp, int flag) {
  if (!sp) return;
  const bool nested = sp->nested_in != nullptr;
  ext_node *kept = nullptr;  // the first pane's chain, for the holding pane
  for (int i = 0; i < sp->rows * sp->cols; ++i) {
    split_pane *p = &sp->cells[i];
    if (obj_header *shown = p->shows) {
      // Cleared before the contents are closed, so that the closing code does not find the pane
      // still showing them.
      p->shows = nullptr;
      if (shown->kind == OBJ_SCREEN) close_shown(reinterpret_cast<scr_record *>(shown));
      else if (shown->kind == OBJ_FRAMESET) send(SPLIT_OP_FREE_ONE, flag, shown);
    }
    obj_teardown(p);
    // Read after the contents are gone, because freeing a splitter nested in this pane replaces
    // p->ext with that splitter's first chain. The chain kept here is not freed, since the holding
    // pane will own it.
    if (nested && i == 0) kept = p->ext;
    else ext_free_chain(p->ext);
    p->ext = nullptr;
  }
  obj_teardown(sp);
  if (split_pane *holder = sp->nested_in) {
    holder->shows = nullptr;
    obj_teardown(holder);
    ext_free_chain(holder->ext);
    holder->ext = kept;
  }
  // Sent while the splitter is still allocated and in the list, so a layer in front can use the
  // pointer to drop its own data. The panes have already lost their edits by then.
  send(SPLIT_OP_FREED, flag, sp);
  ext_free_chain(sp->ext);
  sm_ffree(sp->cells);
  unlink(sp);
  sm_ffree(sp);
}

// Searches the same screen's list for the named splitter, passing over the one that owns the pane,
// ties the two together and goes on into the panes of the splitter found. Without a match the pane
// stays empty.
void split_link_nested(int open, split_node *n, split_pane *p, const char *name) {
  for (split_splitter *sp = n ? n->first : nullptr; sp; sp = sp->next) {
    const char *own = obj_name(sp);
    if (!own || std::strcmp(own, name) != 0 || sp == p->splitter) continue;
    p->shows = reinterpret_cast<obj_header *>(sp);
    sp->nested_in = p;
    split_link_panes(open, n, sp);
    return;
  }
}

void split_link_panes(int open, split_node *n, split_splitter *sp) {
  if (!sp) return;
  // Runs from the bottom right to the top left, so where several panes open screens, the one
  // nearest the top left is opened last.
  for (int r = sp->rows - 1; r >= 0; --r)
    for (int c = sp->cols - 1; c >= 0; --c) {
      split_pane *p = &sp->cells[r * sp->cols + c];
      p->splitter = sp;
      // A splitter name takes precedence: a pane that has one is never given a screen here, even
      // if no splitter of that name was found.
      const std::string nested = content_name(p, kContentSplitter);
      if (!nested.empty()) {
        if (!p->shows) split_link_nested(open, n, p, nested.c_str());
        else if (p->shows->kind == OBJ_FRAMESET) split_link_panes(open, n, reinterpret_cast<split_splitter *>(p->shows));
        continue;
      }
      const std::string screen = content_name(p, kContentScreen);
      // A screen is opened when the caller asks for it, the I_INXFORM inquiry answers 0 and the
      // pane is still empty. The last test lets the linking run again without opening a second
      // window.
      if (!screen.empty() && open && sm_inquire(I_INXFORM) == 0 && !p->shows) split_open_in_pane(p, screen.c_str());
    }
}

// Opens a screen as a sibling window and ties it to the pane. Returns -1 when the window cannot be
// opened.
int split_open_in_pane(split_pane *p, const char *name) {
  sm_setsibling();
  // The screen's start is held back until the pane and the screen point at each other, so code run
  // by the start can already find the pane. The exe_screen_start call below then makes up for it.
  exe_open_opts_defer_start();
  const int rc = sm_r_window(name, 0, 0);
  exe_opts_defer_clear();
  if (rc != 0) {
    // The failed open must not leave the sibling option set for whichever window is opened next.
    exe_opts_sibling_clear();
    return -1;
  }
  scr_record *now = exe_current_screen();
  if (!now) return -1;
  p->shows = reinterpret_cast<obj_header *>(now);
  auto *l = reinterpret_cast<split_pane_link *>(ext_get_or_add(now, SPLIT_PANE_TAG, sizeof(split_pane_link)));
  if (l) l->pane = p;
  exe_screen_start(1);
  return 0;
}

int split_write_splitter(cfile *st, split_splitter *sp) {
  std::string data;
  // One byte holds each dimension, since SPLIT_MAX keeps them at 16 or less.
  data.push_back(static_cast<char>(sp->rows));
  data.push_back(static_cast<char>(sp->cols));
  data += edit_list(&sp->ext);
  return write_record(st, kSubSplitter, data) ? 0 : -1;
}

int split_write_pane(cfile *st, split_pane *p, int row, int col) {
  std::string data;
  data.push_back(static_cast<char>(row));
  data.push_back(static_cast<char>(col));
  data += edit_list(&p->ext);
  return write_record(st, kSubPane, data) ? 0 : -1;
}

// Writes a start marker, then for each splitter its record followed by its panes row by row, an
// order the reader depends on. A screen without splitters writes nothing and succeeds.
int split_write(cfile *st, scr_record *s) {
  split_node *n = node_of(s);
  if (!n || !n->first) return 0;
  if (!write_record(st, kSubStart, "")) return -1;
  for (split_splitter *sp = n->first; sp; sp = sp->next) {
    if (splitter_hook) splitter_hook(SPLIT_OP_SIZES_READ, 0, sp);  // the driver stores the sizes it shows
    if (split_write_splitter(st, sp) != 0) return -1;
    for (int r = 0; r < sp->rows; ++r)
      for (int c = 0; c < sp->cols; ++c)
        if (split_write_pane(st, &sp->cells[r * sp->cols + c], r, c) != 0) return -1;
  }
  return 0;
}

// Splitters are searched before panes, so a splitter wins over a pane of the same name. When
// nothing matches, *out keeps its former value.
void split_find(scr_record *s, const char *name, void **out) {
  split_node *n = node_of(s);
  if (!n || !name || !out) return;
  for (split_splitter *sp = n->first; sp; sp = sp->next) {
    const char *own = obj_name(sp);
    if (own && std::strcmp(own, name) == 0) {
      *out = sp;
      return;
    }
  }
  for (split_splitter *sp = n->first; sp; sp = sp->next)
    for (int i = 0; i < sp->rows * sp->cols; ++i) {
      const char *own = obj_name(&sp->cells[i]);
      if (own && std::strcmp(own, name) == 0) {
        *out = &sp->cells[i];
        return;
      }
    }
}

// Reports a splitter, then its panes, and stops at the first nonzero answer, which it returns. The
// list is followed after the callback comes back, so the callback must not free the splitter it is
// given.
int split_walk(scr_record *s, obj_walk_fn fn, void *data) {
  split_node *n = node_of(s);
  for (split_splitter *sp = n ? n->first : nullptr; sp; sp = sp->next) {
    if (int r = fn(OBJ_FRAMESET, sp, data)) return r;
    for (int i = 0; i < sp->rows * sp->cols; ++i) {
      obj_header *shown = sp->cells[i].shows;
      // The nested splitter stands for this pane. It is in the same list and gets its own turn
      // there.
      if (shown && shown->kind == OBJ_FRAMESET) continue;
      if (int r = fn(OBJ_PANE, &sp->cells[i], data)) return r;
    }
  }
  return 0;
}

int split_reload_pane(split_pane *p) {
  scr_record *was = exe_current_screen();
  // Closing the shown window may do away with the screen that was current, so its serial is noted
  // now and checked before the old pointer is used again.
  const int32_t serial = was ? was->serial : 0;
  if (p->shows && p->shows->kind == OBJ_SCREEN) {
    auto *shown = reinterpret_cast<scr_record *>(p->shows);
    p->shows = nullptr;
    close_shown(shown);
  }
  p->shows = nullptr;
  const std::string screen = content_name(p, kContentScreen);
  if (!screen.empty()) split_open_in_pane(p, screen.c_str());
  scr_record *now = exe_current_screen();
  // Opening made the new screen current; the earlier one is brought back if it survived the
  // reload.
  if (was && now != was && exe_window_alive(serial)) exe_wselect_screen(was);
  return 0;
}

// Climbs from the window through the panes that show it until it meets s. If A has a pane showing
// B and B one showing C, the question whether C is inside A goes C, B, A and answers 1. A screen
// counts as inside itself. The climb stops after 64 steps.
int split_inside(scr_record *s, scr_record *w) {
  for (int guard = 0; w && guard < 64; ++guard) {
    if (w == s) return 1;
    split_pane_link *l = link_of(w);
    w = l && l->pane ? l->pane->screen : nullptr;
  }
  return 0;
}

// Takes the lowest window number within the frameset. With any at 0, windows that have splitters
// of their own are passed over.
scr_record *split_first_window(scr_record *s, int any) {
  for (int i = 0;; ++i) {
    scr_record *w = nullptr;
    if (exe_window_by_number(i, &w) < 0 || !w) return nullptr;
    if (split_inside(s, w) && (any || !has_splitters(w))) return w;
  }
}

int split_raise_frameset(void) {
  scr_record *top = exe_current_screen();
  // Climbs to the outermost screen, so the whole frameset is raised even when the current window
  // lies deep within it.
  for (int guard = 0; guard < 64; ++guard) {
    split_pane_link *l = link_of(top);
    if (!l || !l->pane || !l->pane->screen) break;
    top = l->pane->screen;
  }
  if (!has_splitters(top)) return 0;
  scr_record *first = split_first_window(top, 0);
  if (!first) first = split_first_window(top, 1);
  if (!first) return 0;
  // The outer screen is selected before the passes, which makes it the window where the first pass
  // stops counting. Windows with splitters come next and those without last, so the screens with
  // visible content end up in front of the ones that merely hold them.
  exe_wselect_screen(first);
  exe_wselect_screen(top);
  walk_pass(top, true);
  walk_pass(top, false);
  return 1;
}

split_pane *split_pane_of_screen(scr_record *s) {
  split_pane_link *l = link_of(s);
  return l ? l->pane : nullptr;
}

int split_hook(int op, int arg, void *data) {
  switch (op) {
    case SPLIT_OP_READ: {
      // Without data the request just makes sure that the current screen has a splitter list.
      if (!data) return split_node_get() ? 0 : -5;
      auto *r = static_cast<ffile_hook_record *>(data);
      switch (r->header->subtype) {
        case kSubSplitter: return split_read_splitter(r->stream, r->header);
        case kSubPane: return split_read_pane(r->stream, r->header);
        case kSubStart: return 0;
        default: return -1;
      }
    }
    case SPLIT_OP_SCREEN_FREED: {
      auto *s = static_cast<scr_record *>(data);
      drop_link(s);
      // Starts again from the head each time, because freeing one splitter also frees those nested
      // in it and a saved next pointer could be among them.
      while (split_node *n = node_of(s)) {
        if (!n->first) break;
        split_free(n->first, 1);
      }
      ext_remove(&s->ext, SPLIT_LIST_TAG, 1);
      return 0;
    }
    case SPLIT_OP_SCREEN_START: {
      auto *s = static_cast<scr_record *>(data);
      split_node *n = node_of(s);
      // Linking starts at the first splitter in the list; the others are reached through the panes
      // that name them.
      if (n && n->first) split_link_panes(arg, n, n->first);
      return 0;
    }
    case SPLIT_OP_WRITE: {
      auto *w = static_cast<ffile_hook_write *>(data);
      return split_write(w->stream, w->screen);
    }
    case SPLIT_OP_FIND: {
      auto *req = static_cast<obj_name_request *>(data);
      split_find(req->screen, req->name, req->result);
      return 0;
    }
    case SPLIT_OP_PROP_GET: return prop_split_dispatch_get(static_cast<prop_access *>(data));
    case SPLIT_OP_PROP_SET: return prop_split_dispatch_set(static_cast<prop_access *>(data));
    case SPLIT_OP_PANE_SCREEN: return split_reload_pane(static_cast<split_pane *>(data));
    case SPLIT_OP_WALK: {
      auto *req = static_cast<obj_walk_request *>(data);
      return split_walk(req->screen, req->callback, req->data);
    }
    case SPLIT_OP_RAISE_FRAMESET: return split_raise_frameset();
    case SPLIT_OP_FIRST_WINDOW: {
      // The same word carries the question and the answer: it comes in as the screen to search and
      // goes out as the window found, unchanged on failure.
      auto **s = static_cast<scr_record **>(data);
      scr_record *w = s ? split_first_window(*s, 0) : nullptr;
      if (!w) return -1;
      *s = w;
      return 0;
    }
    case SPLIT_OP_FREE_ONE: split_free(static_cast<split_splitter *>(data), arg); return 0;
    default: return 0;  // the presentation layer's own ops
  }
}

}  // extern "C"
