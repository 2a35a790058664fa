// ALIAS, SELECT_ALIASES, FORMAT, COLUMN_NAMES, UNIQUE and SUPREPS: where the
// columns of the next result go, how they are formatted, which fields
// receive their names and which columns blank their repeated values.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbms/column_maps.h"
#include "dbms/dbm_state.h"
#include "dbms/fetch.h"
#include "dbms/result_output.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/reference_scan.h"
#include "foundation/util/text_scan.h"
#include "script/calc.h"

using namespace fw::dbms;

namespace {

// Parses the column settings that a cursor keeps for its results, and answers the lookups made
// while rows are laid out. Each verb first deletes the cursor's old setting, then parses into a
// new object and attaches it on success, so a call that fails or has no text leaves none. A map
// ties a text to a column position or to a column name, and find tries the position first. The
// cursor owns these objects through untyped pointers, so each must be deleted as its real type.
constexpr int kMapWordMax = 80;   // characters of a map word
constexpr int kNameWordMax = 31;  // characters of a COLUMN_NAMES item

bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }
bool item_end(char c) { return c == '\0' || c == ','; }

// A quoted text (backslash escapes taken literally), cut to `max`
// characters; false when the closing quote is missing.
bool read_quoted(const char *&p, std::string &out, size_t max) {
  // The caller has checked that p stands at a quote; the same character has to close the text.
  char q = *p++;
  out.clear();
  while (*p && *p != q) {
    if (*p == '\\' && p[1] && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
    // Characters beyond the limit are dropped but still read, so p reaches the closing quote and
    // parsing can go on behind it.
    if (out.size() < max) out += *p;
    ++p;
  }
  if (*p != q) return false;
  ++p;
  return true;
}

// One word of a map item: a quoted text, or a field reference kept as it is
// written (a field number that names no field as its decimal text, with
// `number` set). 0 or DM_BAD_ARGS.
int read_map_word(const char *&p, std::string &word, bool &number) {
  number = false;
  if (is_quote(*p)) return read_quoted(p, word, kMapWordMax) ? 0 : DM_BAD_ARGS;
  const char *start = p;
  calc_ref parsed;
  std::memset(&parsed, 0, sizeof parsed);
  const char *where = nullptr;
  if (calc_parse_ref(&parsed, &p, 0, 0, CALC_F_BLANK_ENDS, &where) != 0 || p == start) return DM_BAD_ARGS;
  if ((parsed.sub_flags & CALC_SUB_GIVEN) || parsed.sub_start != 0) return DM_BAD_ARGS;
  word.assign(start, size_t(p - start));
  while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
  if (word.size() > size_t(kMapWordMax)) word.resize(kMapWordMax);
  if (parsed.naming == CALC_BY_NUMBER) {
    edit_item_ref ref;
    edit_ref_init(&ref);
    // The reference is resolved just to learn whether the number names a field. If it does, the
    // word stays as written; if not, the number becomes plain text.
    if (edit_ref_from_parse(&parsed, &ref, 0, REF_READ)) {
      edit_ref_free(&ref, 0);
    } else {
      word = std::to_string(parsed.field_number);
      number = true;
    }
  }
  return 0;
}

// Parses a map list; 0 or a message number.
int parse_map(const char *text, dbm_map &map) {
  const char *p = skip_blanks(text);
  // An empty text is valid; verb_map turns the empty map into no map at all.
  if (!*p) return 0;
  int position = 0;
  for (;;) {
    p = skip_blanks(p);
    // A lone dash or an empty item passes over one column. In "a,-,b" a goes to column 1, column 2
    // stays unset and b goes to column 3.
    if (*p == '-' && item_end(*skip_blanks(p + 1))) {
      p = skip_blanks(p + 1);
      ++position;
    } else if (item_end(*p)) {
      ++position;
    } else {
      std::string first, second;
      bool number = false, second_number = false;
      if (int rc = read_map_word(p, first, number)) return rc;
      p = skip_blanks(p);
      if (item_end(*p)) {
        // Growing the list fills the passed-over positions with empty entries, which find treats
        // as not given.
        if (map.by_position.size() <= size_t(position)) map.by_position.resize(size_t(position) + 1);
        map.by_position[size_t(position)] = first;
        ++position;
      } else {
        // Two words make a pair of column name and text, and a bare number cannot be such a name.
        // Pairs do not advance the position: in "x y, b" the text b still belongs to column 1.
        if (*p == '-' || number) return DM_BAD_ARGS;
        if (int rc = read_map_word(p, second, second_number)) return rc;
        p = skip_blanks(p);
        if (!item_end(*p)) return DM_BAD_ARGS;
        map.by_name.emplace_back(first, second);
      }
    }
    if (*p == '\0') return 0;
    ++p;  // the comma
  }
}

int verb_map(void *dbm_cursor::*field, const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  delete static_cast<dbm_map *>(c->*field);
  c->*field = nullptr;
  auto *map = new (std::nothrow) dbm_map;
  if (!map) return SM_MALLOC;
  // Preset so that an exception caught below is reported as a lack of memory.
  int rc = SM_MALLOC;
  try {
    rc = parse_map(text, *map);
  } catch (...) {
  }
  // An empty map is discarded, so a null pointer on the cursor is the one sign of having no map.
  if (rc || (map->by_position.empty() && map->by_name.empty())) {
    delete map;
    return rc;
  }
  c->*field = map;
  return 0;
}

// The items of COLUMN_NAMES: quoted texts or words up to a blank or comma.
int parse_names(const char *text, NameFields &out) {
  const char *p = skip_blanks(text);
  if (!*p) return 0;
  for (;;) {
    p = skip_blanks(p);
    std::string item;
    if (is_quote(*p)) {
      if (!read_quoted(p, item, kNameWordMax)) return DM_BAD_ARGS;
    } else {
      const char *start = p;
      while (*p && *p != ' ' && *p != '\t' && *p != ',') ++p;
      // An unquoted word that is too long is refused, whereas read_quoted cuts a quoted one to the
      // same limit.
      if (p - start > kNameWordMax) return DM_BAD_ARGS;
      item.assign(start, size_t(p - start));
    }
    // Empty items are kept to hold their place: "a,,c" receives the names of columns 1 and 3.
    out.names.push_back(item);
    p = skip_blanks(p);
    if (*p == '\0') return 0;
    if (*p != ',') return DM_BAD_ARGS;
    ++p;
  }
}

int parse_unique(const char *text, UniqueColumns &out) {
  const char *p = skip_blanks(text);
  // A star alone stands for every column; dbm_column_unique tests for it by this text.
  if (std::strcmp(p, "*") == 0) out.names.emplace_back("*");
  while (*p) {
    const char *start = skip_blanks(p);
    const char *end = start;
    while (*end && *end != ',') ++end;
    std::string item(start, size_t(end - start));
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
    // An item that starts with a digit is a column number, counted from 1.
    if (!item.empty() && item[0] >= '0' && item[0] <= '9') {
      out.numbers.push_back(std::atoi(item.c_str()));
    } else if (!item.empty()) {
      char name[40] = "";
      const char *q = item.c_str();
      // An item that is no valid name is passed over without an error, which is why the result is
      // 0 in any case.
      if (txt_scan_designator(&q, name, 0) >= 0 && *skip_blanks(q) == '\0') out.names.emplace_back(item);
    }
    p = *end ? end + 1 : end;
  }
  return 0;
}

// Stores a text into the item a field reference names; false when the text
// does not name one.
bool store_into(const char *designator, const char *text) {
  const char *p = designator;
  edit_item_ref *ref = nullptr;
  if (!txt_resolve_reference(&ref, &p, 0, 0, REF_WRITE) || !ref) return false;
  // A wrapped field is cleared as a whole before the text is written, so no old lines remain; an
  // empty text leaves it cleared.
  if (edit_ref_ftype(ref, nullptr, nullptr) & EDIT_FT_WRAPPED) {
    edit_clear_array(ref, 1);
    int n = int(std::strlen(text));
    if (n > 0) edit_ww_ref_write(ref, text, n, -1);
  } else {
    edit_ref_store(ref, text);
  }
  // This reference came from txt_resolve_reference and not from a local variable, hence the 1
  // where local ones pass 0.
  edit_ref_free(ref, 1);
  return true;
}

}  // namespace

namespace fw::dbms {

const std::string *dbm_map::find(int n, const char *name) const {
  // Column numbers start at 1 and the list at 0. A position that holds a text wins over a name
  // pair; an empty one falls through to the names, where the first match counts.
  if (n >= 1 && size_t(n - 1) < by_position.size() && by_position[size_t(n - 1)]) return &*by_position[size_t(n - 1)];
  for (const auto &entry : by_name)
    if (name && entry.first == name) return &entry.second;
  return nullptr;
}

dbm_map *alias_map_of(const dbm_cursor *c) { return c ? static_cast<dbm_map *>(c->alias_map) : nullptr; }
dbm_map *format_map_of(const dbm_cursor *c) { return c ? static_cast<dbm_map *>(c->format_map) : nullptr; }

int verb_alias(const char *text) { return verb_map(&dbm_cursor::alias_map, text); }
int verb_format(const char *text) { return verb_map(&dbm_cursor::format_map, text); }

int verb_column_names(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  delete static_cast<NameFields *>(c->name_fields);
  c->name_fields = nullptr;
  auto *names = new (std::nothrow) NameFields;
  if (!names) return SM_MALLOC;
  int rc = SM_MALLOC;
  try {
    rc = parse_names(text, *names);
  } catch (...) {
  }
  if (rc || names->names.empty()) {
    delete names;
    return rc;
  }
  c->name_fields = names;
  return 0;
}

int verb_unique(const char *text) {
  dbm_cursor *c = current_cursor();
  if (!c) return DM_NO_CURSOR;
  delete static_cast<UniqueColumns *>(c->unique_cols);
  c->unique_cols = nullptr;
  // A blank text has done its work by now: the old setting is gone and no column is unique.
  if (!*skip_blanks(text)) return 0;
  auto *unique = new (std::nothrow) UniqueColumns;
  if (!unique) return SM_MALLOC;
  try {
    parse_unique(text, *unique);
  } catch (...) {
    delete unique;
    return SM_MALLOC;
  }
  c->unique_cols = unique;
  return 0;
}

// The result points into the cursor's map or is the name passed in, so it must not be kept beyond
// the next ALIAS.
const char *dbm_alias_of(dbm_cursor *c, int n, const char *name) {
  const dbm_map *map = alias_map_of(c);
  const std::string *alias = map ? map->find(n, name) : nullptr;
  return alias ? alias->c_str() : name;
}

// A column matches by its number, by its exact name or through the star; a null name can match by
// number or star.
bool dbm_column_unique(dbm_cursor *c, int n, const char *name) {
  const auto *unique = c ? static_cast<const UniqueColumns *>(c->unique_cols) : nullptr;
  if (!unique) return false;
  for (int k : unique->numbers)
    if (k == n) return true;
  for (const std::string &s : unique->names)
    if (s == "*" || (name && s == name)) return true;
  return false;
}

int dbm_put_column_names(dbm_cursor *c) {
  const auto *fields = c ? static_cast<const NameFields *>(c->name_fields) : nullptr;
  if (!fields) return 0;
  try {
    int k = 0;
    for (const std::string &designator : fields->names) {
      ++k;
      if (designator.empty()) continue;
      const dbm_column *col = c->columns;
      // The k-th item takes the k-th column, so the list is walked from its head for each item.
      for (int i = 1; col && i < k; ++i) col = col->next;
      // Items beyond the last column get an empty text, so names of an earlier, wider result do
      // not stay on the screen.
      std::string name = col ? std::string(col->name).substr(0, 254) : "";
      // The result is ignored on purpose of the loop: an item that names no field is passed over
      // and the others are still filled.
      store_into(designator.c_str(), name.c_str());
    }
  } catch (...) {
    return SM_MALLOC;
  }
  return 0;
}

void free_column_settings(dbm_cursor *c) {
  delete static_cast<dbm_map *>(c->alias_map);
  delete static_cast<dbm_map *>(c->format_map);
  delete static_cast<UniqueColumns *>(c->unique_cols);
  delete static_cast<NameFields *>(c->name_fields);
  // Clearing the pointers makes a second call harmless, since deleting null does nothing. The
  // cursor itself must not be null here.
  c->alias_map = c->format_map = c->unique_cols = c->name_fields = nullptr;
}

}  // namespace fw::dbms
