// The SQL generator: table views become SELECT, INSERT, UPDATE and DELETE
// statements passed to the database manager as DBMS statement text.
//
// Everything a user typed travels as a bound parameter ("::w", "::v_",
// "::s_", "::l" binds filled by USING from field references and before
// images); only texts taken from screen properties (select expressions,
// constants of relations, table and column names) are written into the SQL.
#pragma once

#include <string>
#include <vector>

#include "tm/tm_records.h"

struct fld_record;
struct obj_table_view;

// Statement kinds of dm_gen_sql_info and dm_exec_sql.
enum tm_gen_kind {
  SELECT = 1, DECLARE_DELETE = 2, DECLARE_INSERT = 3, DECLARE_UPDATE = 4, EXEC_DELETE_NBR = 5,
  EXEC_DELETE_OCC = 6, EXEC_INSERT = 7, EXEC_UPDATE = 8, DECLARE_DELETE_NBR = 9, DECLARE_DELETE_OCC = 10,
  BUILD_SELECT = 11, PERFORM_SELECT = 12, VALIDATE = 13, BUILD_VALIDATE = 14, PERFORM_VALIDATE = 15,
  CHECK_PKEY = 16
};

// Modes of the list operations and the editing interface.
enum { DM_GEN_REPLACE_ALL = 1, DM_GEN_APPEND = 2, DM_GEN_PREPEND = 3 };
// Sort kinds of order entries.
enum { DM_GEN_ASC_SORTED = 1, DM_GEN_DESC_SORTED = 2, DM_GEN_UNSORTED = 3 };
// Occurrence kinds of dm_gen_change_execute_using.
enum { DM_GEN_ABSOLUTE_OCCUR = 0, DM_GEN_RELATIVE_TO_PARENT = 1, DM_GEN_RELATIVE_TO_CHILD = 2 };

// One bind of the EXECUTE USING part.
struct tm_gen_bind {
  std::string value;  // value text: field designators, literals, "##", "@bi(...)"
  std::string name;   // bind name (64 characters at most)
  int occ = 0;        // occurrence, or offset when relative
  int relative = 0;   // 1: base occurrence + occ; 0: occurrence occ when above 0
};

struct tm_gen_target {
  std::string expression;
  std::string target;  // field receiving the column (62 characters at most)
};

struct tm_gen_from {
  bool has_table = false;
  std::string table;
  std::string alias;     // 64 characters at most
  bool has_join = false;  // join text set (it may be empty: written as nothing)
  std::string join;
  int nesting = 0;        // 1 when added by a left, full or inner escape join
};

struct tm_gen_order {
  int kind = DM_GEN_ASC_SORTED;
  std::string target;
};

// The collected SELECT of a table view.
struct tm_select_info {
  int distinct = 0;                       // any table view asks for DISTINCT
  std::vector<tm_gen_target> select;      // select list
  std::vector<tm_gen_from> from;          // FROM list
  std::vector<std::string> link_conds;    // first table view against its parent's values
  std::vector<std::string> join_conds;    // between server-linked table views
  std::vector<std::string> search_conds;  // query by example and the editing interface
  std::vector<tm_gen_order> order;        // ORDER BY entries
  std::vector<tm_gen_bind> parent_binds;  // taken relative to the parent's occurrence
  std::vector<tm_gen_bind> own_binds;     // taken at the own (or an absolute) occurrence
  int occ = 0;                            // TM_OCC when generated
  int parent_occ = 0;                     // TM_PARENT_OCC when generated
  int single_row = 0;                     // fetch one row into the parent occurrence
  int has_aggregate = 0;                  // a selected expression calls an aggregate
  int has_plain_column = 0;               // a selected widget uses its plain column
  int ansi = 0;                           // tm_ansi_joins when created
  std::vector<std::string> group_by;
  std::vector<std::string> having;
  bool has_suffix = false;
  std::string suffix;
};

namespace fw::tm {

// Module-wide state of the generator (part of the manager's state).
struct GenState {
  // Settings.
  int regenerate_sql = 0;
  int selective_insert = 0;
  int selective_update = 0;
  int empty_is_null = 1;
  int max_bind_name_len = 0;
  // Long bind names replaced by their positions; emptied by each declaration.
  std::vector<std::string> long_names;
  // A re-declaration by an execution is running, for row `regen_row`.
  bool regenerating = false;
  int regen_row = 0;
  // Built statements waiting for a perform; null-terminated, or null.
  char **slot = nullptr;
  // The validation select between its generation and its release.
  tm_select_info *validation = nullptr;
  // The child SELECT of a validation runs.
  int validation_select = 0;
  // Tests: receives the statements in place of the database manager.
  int (*statement_sink)(const char *statement) = nullptr;
  // Cursor whose last build wrote an OCCUR statement.
  std::string occur_cursor;
};

GenState &gen();
// Frees the slot and the validation select and puts the defaults back.
void gen_reset();

}  // namespace fw::tm

// ---- select information (gen_select_info.cpp) ----
tm_select_info *tm_select_info_new(void);
void tm_select_info_free(tm_select_info *select);
// List operations: 0, -2 for a bad mode, 32769 for a missing text.
int gen_add_to_select_list(tm_select_info *s, const char *expression, const char *target, int mode);
int gen_add_to_select_from(tm_select_info *s, const char *table, const char *alias, int mode);
int gen_add_to_where(tm_select_info *s, const char *condition, int mode);
int gen_add_to_group_by(tm_select_info *s, const char *item, int mode);
int gen_add_to_having(tm_select_info *s, const char *condition, int mode);
int gen_add_to_order_list(tm_select_info *s, const char *target, int kind, int mode);
int gen_add_to_parent_binds(tm_select_info *s, const char *name, const char *value, int occ, int relative,
                            int mode);
int gen_add_to_own_binds(tm_select_info *s, const char *name, const char *value, int occ, int relative,
                         int mode);
int gen_add_to_link_conds(tm_select_info *s, const char *condition);
int gen_add_to_join_conds(tm_select_info *s, const char *condition);
void tm_statements_free(char **statements);
// printf into a string.
std::string tm_gen_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The validation select of the current table view into the validation slot.
int tm_gen_validation(void);

// ---- relations and joins (gen_relations.cpp) ----
// The member widget of a table view for a column: the first that is in the
// select, else the last with that column.
fld_record *tm_gen_member_for_column(obj_table_view *tv, const char *column);
int dm_parse_relation(const char **cursor, int n, const char *tv_name, std::string *out_text, tm_gen_bind *bind,
                      int *has_bind, int server, int child_side, const char *link_name);
int gen_add_to_select_from_outer_join(tm_select_info *s, const char *child_table, const char *child_tv, int mode,
                                      const char *parent_table, const char *parent_tv, const char *join_type,
                                      void *link, int parent_binds, int child_binds);
void tm_relation_skip(const char **cursor);
int tm_scan_column(const char **cursor, char *buffer, int size);
// The link's relations for table view tv below parent (Part of the per-view step).
int tm_gen_relations(tm_select_info *s, const char *tv_name, const char *parent_tv, void *link, int joined,
                     int validation);
// Error text and position of the last syntax error of dm_parse_relation.
const char *tm_relation_error(const char **position);

extern "C" {

// ---- SELECT (gen_select.cpp, gen_build.cpp) ----
int dm_gen_sql_info(int kind, const char *text);
int dm_gen_select(const char *tv_name, void *link, tm_select_info **out, int parent_occ, int occ);
int dm_gen_d_select(const char *tv_name, void *link, tm_select_info *select, int first, int validation);
int dm_gen_check_pkey(tm_select_info **out, const char *tv_name);
int dm_gen_build_select(tm_select_info *select, char ***out, int parent_occ, int occ, const char *cursor,
                        const char *tv_name);
int dm_gen_set_select_suffix(const char *text);
const char *dm_gen_get_tv_alias(const char *tv_name);
// 1 when the expression calls avg, count, max, min or sum.
int tm_gen_is_aggregate(const char *expression);

// ---- INSERT, UPDATE and DELETE (gen_modify.cpp) ----
int dm_gen_declare(tm_tv_info *record, int kind, const char *cursor);
int dm_gen_execute(tm_tv_info *record, int occurrence, int kind, const char *cursor);
int tm_regen_mode(tm_tv_info *record, int kind);
const char *tm_bind_name(const char *column, char *buffer);
int dm_set_regenerate_sql(int on);
int dm_set_selective_insert(int on);
int dm_set_selective_update(int on);
int dm_set_empty_is_null(int on);
int sm_tm_set_max_bind_name_len(int n);

// ---- execution and validation links (gen_exec.cpp) ----
int dm_exec_sql(int kind, const char *cursor);
int dm_free_sql_info(int kind);
void dm_val_relative(void);
int sm_fkeyval(int field, char *text, int occurrence, int flags);
int tm_validation_blocks_continue(void);

// ---- editing interface (gen_edit.cpp) ----
int dm_gen_change_select_list(const char *tv, const char *expression, const char *target, int mode);
int dm_gen_change_select_from(const char *tv, const char *table, const char *alias, int mode);
int dm_gen_change_select_where(const char *tv, const char *condition, int mode);
int dm_gen_change_select_group_by(const char *tv, const char *item, int mode);
int dm_gen_change_select_having(const char *tv, const char *condition, int mode);
int dm_gen_change_select_order_by(const char *tv, const char *target, int kind, int mode);
int dm_gen_change_execute_using(const char *tv, const char *name, const char *value, int occurrence, int kind,
                                int mode);
int dm_gen_change_select_suffix(const char *tv, const char *text);

}  // extern "C"
