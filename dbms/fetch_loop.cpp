// The fetch loop: rows asked of the engine in batches and placed into the
// next occurrences of the column targets; clearing targets; return values.
#include <climits>
#include <cstdio>
#include <cstring>

#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"
#include "screen/objects.h"

using namespace fw::dbms;

namespace {

// Moves rows from the engine or the row store into column targets, a text target or an output
// file, one page per call. Before the first batch dbm_fetch_into_fields clears the targets and
// skips leading rows, then it loops until the page is full or the rows run out. dbm_fetch_ahead
// can take one row early, which the next page places first. Both need page_rows, rows_per_fetch
// and start_occ, which dbm_describe_results sets. Cursor flags carry the state between calls: a
// row waiting, the store being read or appended to, and the end reached.
bool has_file(const dbm_cursor *c) { return c->out_file != nullptr; }
bool tee(const dbm_cursor *c) { return (c->flags2 & DBM_OUT_TEE) != 0; }
bool catquery_field(const dbm_cursor *c) { return c->target_text != nullptr && !has_file(c); }
bool item_target(const dbm_column *col) {
  return col->target.kind != DBM_TARGET_NONE && col->target.kind != DBM_TARGET_BINARY &&
         col->target.kind != DBM_TARGET_BLOB;
}

fld_scroll_info *ring_of(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  // Only kinds up to REF_STORED_OCC are treated as having a field element behind object, so the
  // cast below must stay after this test.
  if (kind > REF_STORED_OCC || !ref->object) return nullptr;
  fld_record *f = static_cast<fld_element *>(ref->object)->field;
  return f ? f->scroll : nullptr;
}

// A ring of one, whose ring_next is itself, does not count as synchronized.
bool in_ring(const fld_scroll_info *sc) { return sc && sc->ring_next && sc->ring_next != sc; }

// Stores the empty text into occurrences from..from+count-1 that exist.
void clear_occurrences(edit_item_ref *target, int from, int count) {
  int kind = target->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) {
    edit_group_clear_all(static_cast<grp_record *>(target->object));
    return;
  }
  edit_item_ref ref = *target;
  // The copy gives up ownership, so the free at the end releases only data the copy took on itself
  // and the caller's target stays valid.
  ref.flags &= ~REF_OWNS_DATA;
  ref.data = kind == REF_VARIABLE ? ref.data : nullptr;
  for (int occ = from; occ < from + count; ++occ) {
    if (!edit_ref_occur(&ref, occ, REF_WRITE)) break;
    edit_ref_store(&ref, "");
  }
  if (ref.flags & REF_OWNS_DATA) edit_ref_free(&ref, 0);
}

// A binary variable's occurrences become null (occurrences past its end
// are left alone by the variable itself).
void clear_binary(dbm_column *col, int from, int count) {
  auto *bin = static_cast<dbm_bin_var *>(col->target.object);
  for (int occ = from; occ < from + count; ++occ) dbm_bin_free_occ(bin, occ);
}

// Step 3 of the loop, before the first batch after execute; before a
// further page (`heading` false) the file keeps what it has.
int clear_targets(dbm_cursor *c, bool heading = true) {
  if (has_file(c)) {
    if (heading && (c->flags2 & DBM_OUT_HEADING)) {
      int rc = dbm_write_heading(c);
      if (rc) return rc;
    }
    if (!tee(c)) return 0;
  }
  if (catquery_field(c)) {
    int max = edit_max_occurrences(&c->target);
    if ((c->flags2 & DBM_OUT_HEADING) && c->start_occ != 0 && max > 1) {
      char line[1024];
      dbm_caption_line(c, line, sizeof line);
      edit_item_ref ref = c->target;
      ref.flags &= ~REF_OWNS_DATA;
      if (edit_ref_occur(&ref, c->start_occ, REF_WRITE)) edit_ref_store(&ref, line);
      if (ref.flags & REF_OWNS_DATA) edit_ref_free(&ref, 0);
      // The heading uses up the first occurrence, so rows start one lower: with start_occ 1 the
      // heading stands at 1 and the rows from 2. rows_wanted has already taken one row off the
      // page for it.
      c->start_occ++;
    }
    clear_occurrences(&c->target, c->start_occ, c->page_rows);
    return 0;
  }
  for (dbm_column *col = c->columns; col; col = col->next) {
    if (!col->target_width) continue;
    if (col->target.kind == DBM_TARGET_BINARY) clear_binary(col, c->start_occ, c->page_rows);
    else if (item_target(col)) clear_occurrences(&col->target, c->start_occ, c->page_rows);
  }
  // A second pass, so that each ring is counted after all item columns have been cleared.
  for (dbm_column *col = c->columns; col; col = col->next) {
    if (!item_target(col)) continue;
    fld_scroll_info *ring = ring_of(&col->target);
    if (in_ring(ring)) scrl_ring_alloc(ring, edit_sync_num_occurrences(ring));
  }
  return 0;
}

// Asks the engine for up to n rows; the rows delivered in *got.
int fetch_batch(dbm_engine *e, dbm_cursor *c, int n, int *got) {
  e->io_index = n < c->rows_per_fetch ? n : c->rows_per_fetch;
  int rc = dbm_call_support(DBM_OP_FETCH);
  int rows = e->row_count;
  // Some engines report a running total: with 10 rows fetched before and a row_count of 25, this
  // batch brought 15. Others report the batch itself, which is added on.
  if (e->caps & DBM_CAP_RUNNING_ROW_COUNT) {
    rows = e->row_count - c->rows_fetched;
    c->rows_fetched = e->row_count;
  } else {
    c->rows_fetched += e->row_count;
  }
  if (rows < 0) rows = 0;
  // pos and end_pos track the engine's own row position, which is used only when there is no row
  // store.
  if (!c->store_file) {
    c->pos += rows;
    if (c->pos > c->end_pos) c->end_pos = c->pos;
  }
  *got = rows;
  // An empty batch without an error counts as the end of the rows, which also keeps the callers'
  // loops from running forever.
  if (rc == 0 && rows == 0) rc = DM_NO_MORE_ROWS;
  return rc;
}

int skip_rows(dbm_engine *e, dbm_cursor *c) {
  // start_row counts from 1, so start_row 5 drops 4 rows. They are fetched but not placed.
  int remaining = c->start_row - 1;
  while (remaining > 0) {
    int got = 0;
    int rc = fetch_batch(e, c, remaining < c->rows_per_fetch ? remaining : c->rows_per_fetch, &got);
    if (rc) return rc;
    remaining -= got;
  }
  return 0;
}

// Places n rows of the fetched block at occurrence occ.
int place_rows(dbm_engine *e, dbm_cursor *c, int occ, int n, bool from_store) {
  // Rows go into the store before they are placed. The flag is dropped once the block is stored
  // and is set again for the next block fetched.
  if ((c->flags & DBM_CUR_STORE_APPEND) && c->store_file) {
    for (int r = 0; r < n; ++r) {
      int rc = dbm_store_append(c, r);
      if (rc) return rc;
    }
    c->flags &= ~DBM_CUR_STORE_APPEND;
    int rc = dbm_store_fit_read_buffer(c);
    if (rc) return rc;
  }
  if (has_file(c)) {
    int rc = dbm_write_row_lines(c, n);
    // With a tee the same rows go on to the screen targets; otherwise the file is the only
    // destination.
    if (rc || !tee(c)) return rc;
  }
  if (catquery_field(c)) {
    char line[1024];
    edit_item_ref ref = c->target;
    ref.flags &= ~REF_OWNS_DATA;
    for (int r = 0; r < n; ++r) {
      dbm_row_line(c, r, line, sizeof line);
      if (!edit_ref_occur(&ref, occ + r, REF_WRITE)) break;
      edit_ref_store(&ref, line);
    }
    if (ref.flags & REF_OWNS_DATA) edit_ref_free(&ref, 0);
    return 0;
  }
  int a = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    // The column number advances for columns without a target too, so it stays in step with the
    // select list.
    e->io_index = ++a;
    if (!from_store) {
      e->io_arg = col;
      dbm_call_support(DBM_OP_COLUMN_VALUE);
      e->io_arg = nullptr;
    }
    // Tested after the value request, so the engine sees each fetched column even when nothing
    // receives it.
    if (col->target.kind == DBM_TARGET_NONE) continue;
    int rc = dbm_column_to_field(col, occ, n);
    if (rc) return rc;
  }
  return 0;
}

// One row from the row store at occ.
int place_stored_row(dbm_engine *e, dbm_cursor *c, int occ) {
  int rc = dbm_store_read(c);
  if (rc == 0) rc = place_rows(e, c, occ, 1, true);
  // Released on failure as well, so a row that could not be placed is not kept.
  dbm_store_release_row(c);
  return rc;
}

void release_catquery_target(dbm_cursor *c) {
  if (c->target_text) {
    edit_ref_free(&c->target, 0);
    edit_ref_init(&c->target);
    c->target.kind = DBM_TARGET_NONE;
  }
}

}  // namespace

extern "C" {

void dbm_clear_item(edit_item_ref *ref) {
  if (!ref) return;
  int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) {
    edit_group_clear_all(static_cast<grp_record *>(ref->object));
    return;
  }
  if (kind == REF_VARIABLE) {
    auto *slot = static_cast<edit_var_slot *>(ref->object);
    std::memset(slot->data, 0, size_t(slot->width) * size_t(slot->max_occurs));
    return;
  }
  int count = edit_max_occurrences(ref);
  fld_scroll_info *ring = ring_of(ref);
  if (in_ring(ring)) {
    // The ring is cut to one occurrence first, so only what remains after that needs clearing.
    scrl_ring_alloc(ring, 1);
    count = edit_sync_num_occurrences(ring);
  } else if (ring) {
    count = edit_num_occurrences(ref);
  }
  clear_occurrences(ref, 1, count);
}

int dbm_clear_page(dbm_cursor *c) { return c ? clear_targets(c, false) : 0; }

int dbm_fetch_ahead(dbm_cursor *c) {
  dbm_engine *e = state().current;
  if (!e || !c) return DM_NO_CURSOR;
  if (c->flags & DBM_CUR_END) return DM_NO_MORE_ROWS;
  // Rows read back from the row store, or from an engine positioned on
  // rows it fetched before, are known to be there.
  const bool from_store = (c->flags & DBM_CUR_STORE_READ) && c->store_file;
  const bool positioned = !c->store_file && (e->caps & DBM_CAP_ABSOLUTE_POSITION) && c->buffer_rows &&
                          c->end_pos > c->pos;
  // No row is fetched when one is known to be available or already waiting, before the first page,
  // or when the page has no room.
  if (from_store || positioned || (c->flags & DBM_CUR_POSITIONED) || c->rows_fetched == 0 || c->page_rows == 0)
    return 0;
  int got = 0;
  int rc = fetch_batch(e, c, 1, &got);
  if (rc == DM_NO_MORE_ROWS) {
    e->row_count = 0;
    c->flags |= DBM_CUR_END | DBM_CUR_ALL_FETCHED;
    return rc;
  }
  if (rc) return rc;
  // The row stays in the fetch buffers until dbm_fetch_into_fields places it, so the buffers must
  // not be rebound in between.
  c->flags |= DBM_CUR_POSITIONED;
  return 0;
}

int dbm_fetch_into_fields(dbm_cursor *c) {
  dbm_engine *e = state().current;
  if (!e || !c) return DM_NO_CURSOR;
  if (c->page_rows == 0) {
    release_catquery_target(c);
    return 0;
  }
  if (c->flags & DBM_CUR_END) {
    e->row_count = 0;
    release_catquery_target(c);
    return DM_NO_MORE_ROWS;
  }
  int rc = 0;
  if (c->rows_fetched == 0) {
    rc = clear_targets(c);
    if (rc == 0 && c->start_row != 1) rc = skip_rows(e, c);
    if (rc) {
      release_catquery_target(c);
      return rc;
    }
  }
  // Taken after skip_rows, so skipped rows do not count in the total.
  const int base = c->rows_fetched;
  int occ = c->start_occ, count = 0, remaining = c->page_rows;
  const bool file_only = has_file(c) && !tee(c);
  while (rc == 0 && remaining > 0) {
    int placed = 0;
    if ((c->flags & DBM_CUR_STORE_READ) && c->store_file) {
      rc = place_stored_row(e, c, occ);
      if (rc) break;
      ++occ;
      ++count;
      placed = 1;
      // The stored rows are used up. Either the result is complete, or reading goes on from the
      // engine with new rows appended at the store's end.
      if (c->row_index >= c->row_total) {
        c->flags &= ~DBM_CUR_STORE_READ;
        if (c->flags & DBM_CUR_ALL_FETCHED) {
          rc = DM_NO_MORE_ROWS;
        } else {
          dbm_store_seek_end(c);
          c->flags |= DBM_CUR_STORE_APPEND;
        }
      }
    } else if (!c->store_file && (e->caps & DBM_CAP_ABSOLUTE_POSITION) && c->buffer_rows &&
               !(c->flags & DBM_CUR_POSITIONED) && c->end_pos > c->pos) {
      // Goes back over rows the engine still holds, one at a time, until pos catches up with
      // end_pos.
      e->row_pos = c->pos + 1;
      rc = dbm_call_support(DBM_OP_POSITION);
      if (rc) break;
      c->pos = e->row_pos;
      rc = place_rows(e, c, occ, 1, false);
      if (rc) break;
      ++occ;
      ++count;
      placed = 1;
    } else {
      int got = 0;
      if (c->flags & DBM_CUR_POSITIONED) {
        c->flags &= ~DBM_CUR_POSITIONED;
        e->row_count = 1;
        got = 1;
        // The waiting row is already in base, so it is counted here: if fetching ahead raised
        // rows_fetched from 10 to 11 and a batch adds 4, the total is 1 + 4 = 5.
        ++count;
      } else {
        rc = fetch_batch(e, c, remaining, &got);
      }
      // Rows that arrive together with an end-of-rows code are still placed before the loop stops.
      if (got > 0) {
        c->flags |= DBM_CUR_STORE_APPEND;
        int prc = place_rows(e, c, occ, got, false);
        if (prc) {
          rc = prc;
          break;
        }
        occ += got;
        placed = got;
      }
    }
    // For a file alone the page never fills, so only the end of the rows or an error ends the
    // loop.
    if (!file_only) remaining -= placed;
  }
  int total = count + (c->rows_fetched - base);
  e->row_count = total;
  if (total) c->shown_rows = total;
  if (rc == DM_NO_MORE_ROWS) c->flags |= DBM_CUR_END | DBM_CUR_ALL_FETCHED;
  release_catquery_target(c);
  return rc;
}

}  // extern "C"
