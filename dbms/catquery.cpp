// CATQUERY and REDIRECT: rows turned into text lines, one per row, written
// to a file or stored into the occurrences of one text field; the caption
// and dash lines, the widths of the columns and their formats.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/binding.h"
#include "dbms/column_maps.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "executive/field_ref.h"
#include "executive/reference_scan.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/util/text_scan.h"
#include "script/calc.h"

using namespace fw::dbms;

namespace {

// Parses the two verbs that send a cursor's rows to text, and builds the lines that go there. Both
// verbs start in output_prefix, which picks the cursor and clears its earlier output settings; the
// new file, flags, separator or field text are then left on the cursor. The line functions read
// those settings later, together with each column's target_width, so dbm_text_widths has to run
// before a caption, dash or row line is built. Captions, dashes and rows share build_line, which
// keeps the columns aligned and the line within its limit.
constexpr int SM_NOFILE = 32850;
constexpr int kFileNameMax = 100;
constexpr int kSeparatorMax = 1024;
constexpr int kLineMax = 1023;

const dbm_keyword kTo[] = {{"TO", 0}};
const dbm_keyword kTargets[] = {{"FILE", 0}, {"FILENAME", 1}};
const dbm_keyword kOptions[] = {{"HEADING", 0}, {"SEPARATOR", 1}};
const dbm_keyword kOnOff[] = {{"OFF", 0}, {"ON", 1}};
const dbm_keyword kTee[] = {{"TEE", 0}};

FILE *out_file(dbm_cursor *c) { return static_cast<FILE *>(c->out_file); }

const char *separator_of(const dbm_cursor *c) { return c->separator ? c->separator : "  "; }

// A word up to the next blank, at most `max` characters (longer: false).
bool read_word(const char *&p, std::string &out, size_t max) {
  p = skip_blanks(p);
  const char *start = p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  out.assign(start, size_t(p - start));
  // An empty word passes too; a caller that needs a name has to test for it, as verb_catquery
  // does.
  return out.size() <= max;
}

// Closes the output file and forgets the field target and the separator.
void reset_output(dbm_cursor *c) {
  if (FILE *f = out_file(c)) rt_fclose(f);
  c->out_file = nullptr;
  sm_ffree(c->separator);
  c->separator = nullptr;
  // Without this a new redirection would inherit the tee of the one before; open_output turns the
  // heading on again.
  c->flags2 &= ~(DBM_OUT_HEADING | DBM_OUT_TEE);
  edit_ref_free(&c->target, 0);
  edit_ref_init(&c->target);
  c->target.kind = DBM_TARGET_NONE;
  sm_ffree(c->target_text);
  c->target_text = nullptr;
}

// Steps 1-4 shared by both verbs: the cursor and the word TO. *has_to tells
// whether output is redirected at all.
int output_prefix(const char *&p, bool &has_to) {
  State &s = state();
  p = skip_blanks(p);
  has_to = false;
  const char *q = p;
  // The lookup moves q, so p still stands at the word when it is not TO. In "c1 TO FILE x" the
  // first lookup fails, c1 is selected as the cursor, and the second lookup has to find TO.
  if (*p && dbm_lookup_keyword(&q, kTo, 1) < 0) {
    if (s.prefix_flags & PREFIX_ANY) return DM_KEYWORD;
    char name[32];
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    // 31 characters and the terminator fill name; a longer word would be cut and might select a
    // different cursor.
    if (p - start > 31) return DM_NO_CURSOR;
    std::snprintf(name, sizeof name, "%.*s", int(p - start), start);
    if (!dbm_select_cursor(name)) return DM_NO_CURSOR;
    p = skip_blanks(p);
    q = p;
    if (*p && dbm_lookup_keyword(&q, kTo, 1) < 0) return DM_KEYWORD;
  }
  dbm_engine *e = s.current;
  dbm_cursor *c = e ? e->cur_cursor : nullptr;
  if (!c) return DM_NO_CURSOR;
  if (*p) {
    has_to = true;
    p = skip_blanks(q);
    // Refused before reset_output, so a TO without a target leaves the cursor's present output as
    // it was.
    if (!*p) return DM_ARGS_NEEDED;
  }
  // Also reached without TO: the bare verb ends the redirection and closes the file.
  reset_output(c);
  return 0;
}

// The cursor owns the opened file until reset_output closes it. The heading starts switched on,
// and a failed open changes nothing on the cursor.
int open_output(dbm_cursor *c, const std::string &name) {
  // Writing the file the statement names is what these verbs are for.
  FILE *f = rt_fopen(name.c_str(), RT_FOPEN_W);
  if (!f) return SM_NOFILE;
  c->out_file = f;
  c->flags2 |= DBM_OUT_HEADING;
  return 0;
}

int catquery_options(dbm_cursor *c, const char *p) {
  for (;;) {
    p = skip_blanks(p);
    if (!*p) return 0;
    int option = dbm_lookup_keyword(&p, kOptions, 2);
    if (option < 0) return DM_KEYWORD;
    if (option == 0) {
      int on = dbm_lookup_keyword(&p, kOnOff, 2);
      // Anything but OFF, a missing word included, switches the heading on.
      if (on == 0) c->flags2 &= ~DBM_OUT_HEADING;
      else c->flags2 |= DBM_OUT_HEADING;
      continue;
    }
    p = skip_blanks(p);
    // The quotes let a separator hold blanks, as in ' | '; the text runs to the next quote of the
    // same kind, with no escapes.
    if (*p != '\'' && *p != '"' && *p != '`') return SM_QUOTE;
    char q = *p++;
    const char *start = p;
    while (*p && *p != q) ++p;
    if (*p != q || p - start > kSeparatorMax) return SM_QUOTE;
    char *text = static_cast<char *>(sm_fmalloc(size_t(p - start) + 1));
    if (!text) return SM_MALLOC;
    std::memcpy(text, start, size_t(p - start));
    text[p - start] = '\0';
    // The old separator goes once the new one exists, so SEPARATOR given twice keeps the last and
    // leaks nothing.
    sm_ffree(c->separator);
    c->separator = text;
    ++p;
  }
}

// The field named after TO: kept as text and checked once now.
int catquery_field(dbm_cursor *c, const char *&p) {
  const char *start = skip_blanks(p);
  const char *q = start;
  edit_item_ref ref;
  edit_ref_init(&ref);
  int rc = dbm_parse_field_descriptor(&q, &ref);
  if (rc) return rc;
  // The parse was just a check: the reference is dropped and the written text is what the cursor
  // keeps.
  edit_ref_free(&ref, 0);
  const char *end = q;
  while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
  char *text = static_cast<char *>(sm_fmalloc(size_t(end - start) + 1));
  if (!text) return SM_MALLOC;
  std::memcpy(text, start, size_t(end - start));
  text[end - start] = '\0';
  // Nothing to free first, since output_prefix has already cleared target_text through
  // reset_output.
  c->target_text = text;
  p = q;
  return 0;
}

// Appends `text` cut or padded to `width`; false when the column does not
// fit the line any more.
bool add_slot(std::string &line, bool first, const char *separator, std::string text, int width, bool last_kept) {
  // Separator and full width are counted before anything is added. With the two-blank separator
  // and width 10 a further column needs 12, so a line of 1011 characters takes it (1023) and one
  // of 1012 does not.
  size_t need = (first ? 0 : std::strlen(separator)) + size_t(width);
  if (line.size() + need > size_t(kLineMax)) return false;
  if (!first) line += separator;
  if (text.size() > size_t(width)) text.resize(size_t(width));
  if (!last_kept) text.resize(size_t(width), ' ');
  line += text;
  return true;
}

// A line of the columns: `slot` gives each column's text.
template <typename Slot>
std::string build_line(dbm_cursor *c, Slot slot, bool pad_last) {
  std::string line;
  bool first = true;
  int n = 0;
  int last = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    ++n;
    // Columns of width 0 are left out of the line but still counted, so n stays the position that
    // aliases and engine calls go by.
    if (col->target_width) last = n;
  }
  n = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    ++n;
    if (!col->target_width) continue;
    // The first column that does not fit ends the line, even if a narrower one follows. Only row
    // lines leave the last column unpadded.
    if (!add_slot(line, first, separator_of(c), slot(col, n), col->target_width, !pad_last && n == last)) break;
    first = false;
  }
  return line;
}

int write_line(dbm_cursor *c, const std::string &line) {
  FILE *f = out_file(c);
  // No file counts as success, so callers need not ask whether the output goes to one.
  if (!f) return 0;
  if (std::fputs(line.c_str(), f) < 0 || std::fputc('\n', f) == EOF) return SM_NOFILE;
  return 0;
}

}  // namespace

namespace fw::dbms {

int verb_catquery(const char *text) {
  const char *p = text;
  bool has_to = false;
  int rc = output_prefix(p, has_to);
  if (rc || !has_to) return rc;
  dbm_cursor *c = state().current->cur_cursor;
  const char *q = p;
  int target = dbm_lookup_keyword(&q, kTargets, 2);
  if (target == 0) {
    std::string name;
    if (!read_word(q, name, kFileNameMax) || name.empty()) return DM_KEYWORD;
    if ((rc = open_output(c, name)) != 0) return rc;
  } else if (target == 1) {
    q = skip_blanks(q);
    char value[kFileNameMax + 1];
    // The scan may fill 100 characters; value has one more byte for the terminator set below.
    int n = txt_scan_value(&q, value, kFileNameMax, 0, 0);
    if (n <= 0) return DM_KEYWORD;
    value[n] = '\0';
    if ((rc = open_output(c, value)) != 0) return rc;
  } else {
    // Neither keyword matched, so the word belongs to the field name and is read again from its
    // start.
    q = p;
    if ((rc = catquery_field(c, q)) != 0) return rc;
  }
  return catquery_options(c, q);
}

int verb_redirect(const char *text) {
  const char *p = text;
  bool has_to = false;
  int rc = output_prefix(p, has_to);
  if (rc || !has_to) return rc;
  dbm_cursor *c = state().current->cur_cursor;
  std::string name;
  if (!read_word(p, name, kFileNameMax)) return SM_NOFILE;
  if ((rc = open_output(c, name)) != 0) return rc;
  p = skip_blanks(p);
  if (*p) {
    // TEE has to be the last word; anything after it is an error.
    if (dbm_lookup_keyword(&p, kTee, 1) < 0 || *skip_blanks(p)) return DM_KEYWORD;
    c->flags2 |= DBM_OUT_TEE;
  }
  return 0;
}

int dbm_text_widths(dbm_cursor *c) {
  const dbm_map *formats = format_map_of(c);
  int n = 0;
  for (dbm_column *col = c->columns; col; col = col->next) {
    ++n;
    // The results of an earlier run are released first, so this can run again on the same columns.
    edit_ref_free(&col->target, 0);
    edit_ref_init(&col->target);
    col->target.kind = DBM_TARGET_NONE;
    sm_ffree(col->format);
    col->format = nullptr;
    int width = col->disp_width;
    const std::string *mapped = formats ? formats->find(n, col->name) : nullptr;
    // Without a FORMAT entry the column's own name is tried, so a column named like a field takes
    // that field's length and formatting.
    const char *text = mapped ? mapped->c_str() : col->name;
    if (text[0] == '%') {
      // The first run of digits is the width: "%8.2" gives 8. A format without digits keeps the
      // display width.
      const char *d = text + 1;
      while (*d && (*d < '0' || *d > '9')) ++d;
      int digits = 0;
      bool any = false;
      while (*d >= '0' && *d <= '9') {
        digits = digits * 10 + (*d++ - '0');
        any = true;
        if (digits > kLineMax) digits = kLineMax;
      }
      if (any) width = digits;
      // Copied, because the next FORMAT deletes the map the text may lie in.
      col->format = sm_strdup(text);
      if (!col->format) return SM_MALLOC;
    } else {
      const char *p = text;
      edit_item_ref ref;
      edit_ref_init(&ref);
      if (dbm_parse_field_descriptor(&p, &ref) == 0) {
        if (*p == '\0') {
          // The column now owns the reference, so it is not freed here.
          col->target = ref;
          width = ref.length;
        } else {
          edit_ref_free(&ref, 0);
        }
      }
    }
    col->target_width = width;
  }
  return 0;
}

int dbm_caption_line(dbm_cursor *c, char *buffer, int size) {
  std::string line = build_line(c, [c](dbm_column *col, int n) { return std::string(dbm_alias_of(c, n, col->name)); },
                                true);
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", line.c_str());
  // The full length is returned even when the buffer was too small, so a caller can tell that the
  // text was cut.
  return int(line.size());
}

int dbm_write_heading(dbm_cursor *c) {
  std::string caption = build_line(c, [c](dbm_column *col, int n) { return std::string(dbm_alias_of(c, n, col->name)); },
                                   true);
  std::string dashes = build_line(c, [](dbm_column *col, int) { return std::string(size_t(col->target_width), '-'); },
                                  true);
  int rc = write_line(c, caption);
  return rc ? rc : write_line(c, dashes);
}

int dbm_row_line(dbm_cursor *c, int row, char *buffer, int size) {
  dbm_engine *e = state().current;
  const bool from_store = (c->flags & DBM_CUR_STORE_READ) != 0;
  std::string line = build_line(
      c,
      [&](dbm_column *col, int n) {
        // Unless the rows are read from the store, the engine is called for this column before its
        // text is taken.
        if (!from_store && e) {
          e->io_index = n;
          e->io_arg = col;
          dbm_call_support(DBM_OP_COLUMN_VALUE);
          e->io_arg = nullptr;
        }
        return dbm_column_text(col, row);
      },
      false);
  if (buffer && size > 0) std::snprintf(buffer, size_t(size), "%s", line.c_str());
  return int(line.size());
}

// Rows go in ascending order and once each, because dbm_column_text compares a value with the one
// before it to blank repeats.
int dbm_write_row_lines(dbm_cursor *c, int n) {
  char line[kLineMax + 1];
  for (int r = 0; r < n; ++r) {
    dbm_row_line(c, r, line, sizeof line);
    if (int rc = write_line(c, line)) return rc;
  }
  return 0;
}

void dbm_free_output_settings(dbm_cursor *c) {
  if (!c) return;
  reset_output(c);
  free_column_settings(c);
  free_type_list(c);
}

}  // namespace fw::dbms
