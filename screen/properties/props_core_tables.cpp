// Descriptor list of the core property module and the tables of its generic
// handlers: edit-backed memos and comments, ids, widget types, C types and the
// splitter forwarders. The handler families of screens, groups, boxes, texts,
// colours and fonts add their own tables with prop_core_add_tables.
#include <vector>

#include "screen/objects.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_tables.h"

namespace {

// Maps the properties of the non-field object kinds to their handlers and assembles the descriptor
// list that the core module registers. A descriptor joins an object kind, a row table, the format
// of its rows and a getter and setter; in the edit tables the second number of a row is the edit
// type that prop_get_edit and prop_set_edit work on. build_list joins the application, generic and
// field parts once, on the first call of prop_core_descs. The tables of the other families are
// merged afterwards by register_family_tables. Each table ends with a zero row, which must stay
// last.
#define MEMO_ROWS                                                                       \
  {PR_MEMO1, 27}, {PR_MEMO2, 28}, {PR_MEMO3, 29}, {PR_MEMO4, 30}, {PR_MEMO5, 31},      \
      {PR_MEMO6, 32}, {PR_MEMO7, 33}, {PR_MEMO8, 34}, {PR_MEMO9, 35}, {PR_COMMENTS, 58}

// PR_XML_TAG is absent here because its setter must check the name first; it has a row of its own
// in kScreenRows.
const prop_row_param kScreenEdits[] = {MEMO_ROWS,
                                       {PR_HELP_SCREEN, 9},
                                       {PR_EXTERNAL_HELP_TAG, 71},
                                       {PR_RESIZE_FUNCTION, 8},
                                       {PR_JAVA_TAG, 109},
                                       {PR_XML_ATTRIBUTES, ED_XML_ATTRIBUTES},
                                       {PR_XML_POSTFIX, ED_XML_POSTFIX},
                                       {PR_XML_PREFIX, ED_XML_PREFIX},
                                       {0, 0}};
const prop_row_param kGroupEdits[] = {MEMO_ROWS,
                                      {PR_ENTRY_FUNCTION, 37},
                                      {PR_EXIT_FUNCTION, 50},
                                      {PR_VALIDATION_FUNC, 7},
                                      {PR_JAVA_TAG, 109},
                                      {0, 0}};
const prop_row_param kMemoEdits[] = {MEMO_ROWS, {0, 0}};
// Tooltips of display texts work with item 0 alone, since the occurrence lookup in prop_get_edit
// and prop_set_edit refuses kinds other than fields.
const prop_row_param kTextEdits[] = {MEMO_ROWS, {PR_JAVA_TAG, 109}, {PR_TOOLTIP, ED_TOOLTIP}, {0, 0}};

// Expands to two rows without a trailing comma, so the comma is written where the macro is used.
// Neither row has a setter.
#define ID_ROWS                                  \
  {PR_ID, 0, prop_get_id, nullptr}, {            \
    PR_WIDGET_TYPE, 0, prop_get_widget_type, nullptr \
  }

int edit_get(prop_access *a) { return prop_get_edit(a); }

// The parameter of the tag row tells edit_get which edit to read. The last three rows need the
// splitter component; without it they answer PR_E_PROP.
const prop_row_fn kScreenRows[] = {ID_ROWS,
                                   {PR_XML_TAG, ED_XML_TAG, edit_get, prop_set_xml_tag},
                                   {PR_FRAMESET, 0, prop_split_get, nullptr},
                                   {PR_SPLITTER, 0, prop_split_get, nullptr},
                                   {PR_PANE, 0, prop_split_get, nullptr},
                                   {0, 0, nullptr, nullptr}};
// One pair of handlers serves the three C type rows and tells them apart by a->property, so their
// parameter stays 0.
const prop_row_fn kGroupRows[] = {ID_ROWS,
                                  {PR_C_TYPE, 0, prop_get_ctype, prop_set_ctype},
                                  {PR_PRECISION, 0, prop_get_ctype, prop_set_ctype},
                                  {PR_SIGN, 0, prop_get_ctype, prop_set_ctype},
                                  {0, 0, nullptr, nullptr}};
const prop_row_fn kIdRows[] = {ID_ROWS, {0, 0, nullptr, nullptr}};
const prop_row_fn kCardRows[] = {ID_ROWS, {PR_CARD, 0, prop_get_card, prop_set_card}, {0, 0, nullptr, nullptr}};

// These rows hold nothing but ids, since the descriptor's own handlers forward them all to the
// splitter component. That includes PR_ID and PR_WIDGET_TYPE, as prop_get_widget_type has no case
// for framesets or panes.
const prop_table_entry kFramesetRows[] = {{PR_NAME},          {PR_SPLITTER_ROWS},
                                          {PR_SPLITTER_COLS}, {PR_SPLITTER_ROW_HEIGHT},
                                          {PR_SPLITTER_COL_WIDTH}, {PR_MEMBER},
                                          {PR_ID},            {PR_WIDGET_TYPE},
                                          {PR_FRAMESET},      {PR_SPLITTER},
                                          {PR_PANE},          {0}};
const prop_table_entry kPaneRows[] = {{PR_NAME},     {PR_PANE_SCREEN}, {PR_MEMBER},
                                      {PR_ID},       {PR_WIDGET_TYPE}, {PR_FRAMESET},
                                      {PR_SPLITTER}, {PR_PANE_ROW},    {PR_PANE_COL},
                                      {PR_PANE_INDEX}, {0}};

// The format constant must match the struct type of the table beside it, because the rows are
// reached through an untyped pointer. A kind may appear in several descriptors.
const prop_kind_desc kGeneric[] = {
    {OBJ_SCREEN, kScreenEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_SCREEN, kScreenRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_GROUP, kGroupEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_GROUP, kGroupRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_TVIEW, kMemoEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_TVIEW, kIdRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_TEXT, kTextEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_TEXT, kCardRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_BOX, kCardRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_SYNC, kMemoEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_SYNC, kIdRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_FRAMESET, kMemoEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_FRAMESET, kFramesetRows, PROP_ROW_ID, prop_split_get, prop_split_set},
    {OBJ_PANE, kMemoEdits, PROP_ROW_PARAM, prop_get_edit, prop_set_edit},
    {OBJ_PANE, kPaneRows, PROP_ROW_ID, prop_split_get, prop_split_set},
    {0, nullptr, 0, nullptr, nullptr}};

// The whole list: application, generic kinds, fields, in the core's order.
std::vector<prop_kind_desc> build_list() {
  std::vector<prop_kind_desc> all;
  // Copying stops at each part's null table, so the inner end markers are left out and a single
  // one is added after the loop.
  for (const prop_kind_desc *part :
       {fw::props::app_descs(), fw::props::generic_descs(), fw::props::field_descs(),
        fw::props::field_format_descs()})
    for (const prop_kind_desc *d = part; d && d->table; ++d) all.push_back(*d);
  all.push_back(prop_kind_desc{0, nullptr, 0, nullptr, nullptr});
  return all;
}

}  // namespace

namespace fw::props {
const prop_kind_desc *generic_descs() { return kGeneric; }

// Stops at the first family that fails; those merged before it stay merged.
int register_family_tables() {
  for (const prop_kind_desc *part : {screen_descs(), group_descs(), box_text_descs(), box_descs(), chart_descs(),
                                     option_menu_descs(), colour_descs(), font_descs()})
    if (prop_core_add_tables(part) < 0) return -1;
  return 0;
}
}  // namespace fw::props

extern "C" const prop_kind_desc *prop_core_descs(void) {
  // Built once and not changed afterwards, so the returned pointer stays valid while the program
  // runs.
  static const std::vector<prop_kind_desc> list = build_list();
  return list.data();
}
