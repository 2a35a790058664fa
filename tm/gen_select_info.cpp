// The collected SELECT of a table view: its lists and their operations, the
// table-view alias and the suffix.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/memory.h"
#include "dbms/db_props.h"
#include "foundation/util/char_class.h"
#include "tm/sql_gen.h"
#include "tm/tm_internal.h"

namespace {

// Builds up the SELECT record of a table view piece by piece. Where an add function takes a mode,
// it checks the mode, empties the list if replacement is asked for, then puts the item at the
// front or back. The add functions answer 0 on success, -2 for a bad mode and kNoMemory for a
// missing record. The generator's own state sits in one shared object, which gen_reset empties
// after freeing what it points to.
constexpr int kNoMemory = 32769;

std::string cut(const char *text, size_t max) {
  std::string s = text ? text : "";
  if (s.size() > max) s.resize(max);
  return s;
}

// Holds only while the modes are consecutive numbers, with replacement the lowest and prepending
// the highest.
bool good_mode(int mode) { return mode >= DM_GEN_REPLACE_ALL && mode <= DM_GEN_PREPEND; }

template <typename T>
void put(std::vector<T> &list, T item, int mode) {
  // Replacement needs no branch here, since callers have already cleared the list. Repeated
  // prepends reverse the order: A and then B gives B, A.
  if (mode == DM_GEN_PREPEND) list.insert(list.begin(), std::move(item));
  else list.push_back(std::move(item));
}

// The lists that skip an empty text: mode 1 still empties them.
int add_text(std::vector<std::string> &list, const char *text, int mode) {
  if (!good_mode(mode)) return -2;
  if (mode == DM_GEN_REPLACE_ALL) list.clear();
  // Tested after the clear, so replacing with an empty text removes the whole clause and still
  // succeeds.
  if (!text || !*text) return 0;
  put(list, std::string(text), mode);
  return 0;
}

int add_bind(std::vector<tm_gen_bind> &list, const char *name, const char *value, int occ, int relative, int mode) {
  if (!good_mode(mode)) return -2;
  if (mode == DM_GEN_REPLACE_ALL) list.clear();
  if (!value || !*value || !name || !*name) return 0;
  tm_gen_bind b;
  b.value = value;
  b.name = cut(name, 64);
  b.occ = occ;
  b.relative = relative;
  put(list, std::move(b), mode);
  return 0;
}

}  // namespace

namespace fw::tm {

GenState &gen() {
  static GenState g;
  return g;
}

void gen_reset() {
  GenState &g = gen();
  // Both are freed before the assignment below, which would only overwrite the pointers and leak
  // their memory.
  tm_statements_free(g.slot);
  tm_select_info_free(g.validation);
  g = GenState{};
}

}  // namespace fw::tm

tm_select_info *tm_select_info_new(void) {
  auto *s = new (std::nothrow) tm_select_info;
  // The setting is read once, at creation, so a later change of it does not by itself reach an
  // existing record.
  if (s) s->ansi = dbm_db_setting(PR_TM_ANSI_JOINS) == 1;
  return s;
}

void tm_select_info_free(tm_select_info *select) { delete select; }

std::string tm_gen_format(const char *format, ...) {
  va_list a, b;
  va_start(a, format);
  // The measuring call uses up the first argument list, so the call that writes needs its own
  // copy.
  va_copy(b, a);
  int n = std::vsnprintf(nullptr, 0, format, a);
  va_end(a);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, b);
  va_end(b);
  return out;
}

void tm_statements_free(char **statements) {
  if (!statements) return;
  // The array must end in a null entry, as that is what stops the loop.
  for (char **p = statements; *p; ++p) sm_ffree(*p);
  sm_ffree(statements);
}

int gen_add_to_select_list(tm_select_info *s, const char *expression, const char *target, int mode) {
  if (!good_mode(mode)) return -2;
  if (!s || !expression) return kNoMemory;
  if (mode == DM_GEN_REPLACE_ALL) s->select.clear();
  put(s->select, tm_gen_target{expression, cut(target, 62)}, mode);
  return 0;
}

int gen_add_to_select_from(tm_select_info *s, const char *table, const char *alias, int mode) {
  if (!good_mode(mode)) return -2;
  if (!s || !table) return kNoMemory;
  if (mode == DM_GEN_REPLACE_ALL) s->from.clear();
  tm_gen_from f;
  // The 11 is the length of the prefix and must change with it. A match in any letter case stores
  // the text as a join, not as a table name.
  if (rt_strnicmp(table, ":{outerjoin", 11) == 0) {
    f.has_join = true;
    f.join = table;
  } else {
    f.has_table = true;
    f.table = table;
  }
  f.alias = cut(alias, 64);
  put(s->from, std::move(f), mode);
  return 0;
}

int gen_add_to_where(tm_select_info *s, const char *c, int mode) { return s ? add_text(s->search_conds, c, mode) : kNoMemory; }
int gen_add_to_group_by(tm_select_info *s, const char *c, int mode) { return s ? add_text(s->group_by, c, mode) : kNoMemory; }
int gen_add_to_having(tm_select_info *s, const char *c, int mode) { return s ? add_text(s->having, c, mode) : kNoMemory; }

int gen_add_to_order_list(tm_select_info *s, const char *target, int kind, int mode) {
  if (!good_mode(mode)) return -2;
  if (!s) return kNoMemory;
  if (mode == DM_GEN_REPLACE_ALL) s->order.clear();
  std::string name = cut(target, 62);
  // An earlier entry for the target goes first, so a target is listed once: appending A to A, B
  // gives B, A. DM_GEN_UNSORTED ends after this removal. Names are compared after the cut to 62
  // bytes.
  for (auto it = s->order.begin(); it != s->order.end(); ++it)
    if (it->target == name) {
      s->order.erase(it);
      break;
    }
  if (kind == DM_GEN_UNSORTED || name.empty()) return 0;
  put(s->order, tm_gen_order{kind, name}, mode);
  return 0;
}

int gen_add_to_parent_binds(tm_select_info *s, const char *name, const char *value, int occ, int relative, int mode) {
  return s ? add_bind(s->parent_binds, name, value, occ, relative, mode) : kNoMemory;
}
int gen_add_to_own_binds(tm_select_info *s, const char *name, const char *value, int occ, int relative, int mode) {
  return s ? add_bind(s->own_binds, name, value, occ, relative, mode) : kNoMemory;
}

int gen_add_to_link_conds(tm_select_info *s, const char *condition) {
  if (!s || !condition) return kNoMemory;
  s->link_conds.emplace_back(condition);
  return 0;
}

int gen_add_to_join_conds(tm_select_info *s, const char *condition) {
  if (!s) return kNoMemory;
  // A null or empty join condition is skipped and counts as success, whereas gen_add_to_link_conds
  // refuses null and stores an empty text.
  if (condition && *condition) s->join_conds.emplace_back(condition);
  return 0;
}

extern "C" {

const char *dm_gen_get_tv_alias(const char *tv_name) {
  if (!tv_name) return "";
  // The answer points into the argument and lives only as long as it does: "a.b.titles" gives
  // "titles".
  const char *dot = std::strrchr(tv_name, '.');
  return dot ? dot + 1 : tv_name;
}

int dm_gen_set_select_suffix(const char *text) {
  tm_transaction *t = tm_current_transaction();
  tm_tv_info *r = t ? t->current_tv : nullptr;
  if (!r || !r->select_info) {
    sm_tm_msg_emsg("gensql: dm_gen_set_select_suffix", DM_TM_INTERNAL);
    return DM_TM_INTERNAL;
  }
  tm_select_info *s = r->select_info;
  // The old suffix goes before the text is looked at, so a null text removes it. The flag tells an
  // empty suffix from none.
  s->has_suffix = false;
  s->suffix.clear();
  if (!text) return kNoMemory;
  s->has_suffix = true;
  s->suffix = text;
  return 0;
}

}  // extern "C"
