// Report-writer properties: the module's names and handler tables, the
// properties of report components, the report bindings of fields and
// display texts, the screen flag and the application settings.
#include "report/engine/rw_props.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "executive/ctrl_strings.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "report/engine/components.h"
#include "report/engine/screen_tree.h"
#include "report/report_state.h"
#include "report/viewer/viewer.h"
#include "screen/edits.h"
#include "screen/properties/props_core.h"

namespace {

// The extended edit that holds the packed binding of a field or display text. binding_set,
// binding_of and binding_store must all use this one number; a binding stored under another would
// read back as defaults.
constexpr int kBindingEdit = 61;

// ---- names, sorted in byte order ----
const prop_name_entry kNames[] = {
    {"action_type", PR_RW_ACTION_TYPE},
    {"area", PR_RW_ACTION_STRING},
    {"area_justification", PR_RW_AREA_JUSTIFICATION},
    {"area_keep_on_page", PR_RW_AREA_KEEP_ON_PAGE},
    {"area_shrink", PR_RW_AREA_SHRINK},
    {"break_on", PR_RW_GROUP_FIELD},
    {"cursor_and_using", PR_RW_SQL_STATEMENT},
    {"detail_bundle", PR_RW_DETAIL_BUNDLE},
    {"detail_root", PR_RW_SQL_STATEMENT},
    {"detail_type", PR_RW_DETAIL_TYPE},
    {"duplex", PR_RW_DUPLEX},
    {"floating_foooter", PR_RW_FLOATING_FOOTER},
    {"function_call", PR_RW_ACTION_STRING},
    {"group_custom_space", PR_RW_GROUP_CUSTOM_SPACE},
    {"group_keep_on_page", PR_RW_GROUP_KEEP_ON_PAGE},
    {"group_repeat", PR_RW_GROUP_REPEAT},
    {"group_running_header", PR_RW_GROUP_RUNNING_HEADER},
    {"indent", PR_RW_INDENT},
    {"layout_columns", PR_RW_LAYOUT_COLUMNS},
    {"layout_feedlines", PR_RW_LAYOUT_FEEDLINES},
    {"layout_fixedlength", PR_RW_LAYOUT_FIXEDLENGTH},
    {"layout_leftmargin", PR_RW_LAYOUT_LEFTMARGIN},
    {"layout_lines", PR_RW_LAYOUT_LINES},
    {"layout_orientation", PR_RW_LAYOUT_ORIENTATION},
    {"merge_is_broken", PR_RW_MERGE_IS_BROKEN},
    {"old_quorvex_compatible", PR_RW_OLD_QUORVEX_COMPATIBLE},
    {"one_detail_footer", PR_RW_ONE_DETAIL_FOOTER},
    {"one_per_page", PR_RW_ONE_PER_PAGE},
    {"page_size", PR_RW_PAGE_SIZE},
    {"poll_frequency", PR_RW_POLL_FREQUENCY},
    {"pre_break_call", PR_RW_PRE_BREAK_CALL},
    {"report_invocation", PR_RW_ACTION_STRING},
    {"report_keep_on_page", PR_RW_REPORT_KEEP_ON_PAGE},
    {"report_reserve_lines ", PR_RW_REPORT_RESERVE_LINES},  // the blank belongs to the name
    {"report_use_caller_groups", PR_RW_REPORT_USE_CALLER_GROUPS},
    {"report_use_caller_layout", PR_RW_REPORT_USE_CALLER_LAYOUT},
    {"sql_statement", PR_RW_SQL_STATEMENT},
    {"use_default_cursor", PR_RW_USE_DEFAULT_CURSOR},
    {"view_full_page", PR_RW_VIEW_FULL_PAGE},
    {nullptr, 0}};
// The count catches a row added or lost, not one out of place, so the byte order has to be kept by
// hand. When a name is added, change the count here too.
static_assert(std::size(kNames) == 40, "39 names and the end row");

// ---- components ----
// Rows: {id, store code}; the screen-manager rows carry their edit type.
#define S(i, k) static_cast<int32_t>(rw_prop_id(i, RWV_STRING, k))
#define I(i, k) static_cast<int32_t>(rw_prop_id(i, RWV_INT, k))
#define B(i, k) static_cast<int32_t>(rw_prop_id(i, RWV_BIT, k))
// The name and widget type rows carry 0 because component_get and component_set answer them before
// any store code is read. Two ids may share one slot: area_keep_on_page and report_keep_on_page
// are both bit 16 of an action, and on a read valid() tells them apart by the action type.
const prop_row_param kComponentRows[] = {
    {PR_NAME, 0},
    {PR_WIDGET_TYPE, 0},
    {PR_COMMENTS, ED_COMMENT},
    {PR_XML_TAG, ED_XML_TAG},
    {PR_XML_ATTRIBUTES, ED_XML_ATTRIBUTES},
    {PR_XML_PREFIX, ED_XML_PREFIX},
    {PR_XML_POSTFIX, ED_XML_POSTFIX},
    {PR_RW_DETAIL_BUNDLE, S(1, RWC_DETAIL)},
    {PR_RW_SQL_STATEMENT, S(0, RWC_DETAIL)},
    {PR_RW_DETAIL_TYPE, I(1, RWC_DETAIL)},
    {PR_RW_PRE_BREAK_CALL, S(2, RWC_DETAIL)},
    {PR_RW_ONE_PER_PAGE, B(0, RWC_DETAIL)},
    {PR_RW_USE_DEFAULT_CURSOR, B(1, RWC_DETAIL)},
    {PR_RW_ACTION_TYPE, I(0, RWC_ACTION)},
    {PR_RW_ACTION_STRING, S(0, RWC_ACTION)},
    {PR_RW_INDENT, S(1, RWC_ACTION)},
    {PR_RW_REPORT_RESERVE_LINES, S(2, RWC_ACTION)},
    {PR_RW_AREA_JUSTIFICATION, I(1, RWC_ACTION)},
    {PR_RW_AREA_SHRINK, B(11, RWC_ACTION)},
    {PR_RW_AREA_KEEP_ON_PAGE, B(16, RWC_ACTION)},
    {PR_RW_REPORT_KEEP_ON_PAGE, B(16, RWC_ACTION)},
    {PR_RW_REPORT_USE_CALLER_GROUPS, B(14, RWC_ACTION)},
    {PR_RW_REPORT_USE_CALLER_LAYOUT, B(13, RWC_ACTION)},
    {PR_RW_GROUP_FIELD, S(0, RWC_GROUP)},
    {PR_RW_GROUP_CUSTOM_SPACE, S(1, RWC_GROUP)},
    {PR_RW_ONE_DETAIL_FOOTER, B(8, RWC_GROUP)},
    {PR_RW_GROUP_REPEAT, I(0, RWC_GROUP)},
    {PR_RW_GROUP_RUNNING_HEADER, B(6, RWC_GROUP)},
    {PR_RW_GROUP_LOCAL_HEADER_ONLY, B(7, RWC_GROUP)},
    {PR_RW_GROUP_KEEP_ON_PAGE, B(5, RWC_GROUP)},
    {PR_RW_LAYOUT_LINES, S(0, RWC_FORMAT)},
    {PR_RW_LAYOUT_COLUMNS, S(1, RWC_FORMAT)},
    {PR_RW_LAYOUT_LEFTMARGIN, S(2, RWC_FORMAT)},
    {PR_RW_LAYOUT_FEEDLINES, S(3, RWC_FORMAT)},
    {PR_RW_LAYOUT_FIXEDLENGTH, I(0, RWC_FORMAT)},
    {PR_RW_LAYOUT_ORIENTATION, I(1, RWC_FORMAT)},
    {PR_RW_FLOATING_FOOTER, B(0, RWC_FORMAT)},
    {PR_RW_PAGE_SIZE, S(4, RWC_FORMAT)},
    {PR_RW_DUPLEX, I(2, RWC_FORMAT)},
    {0, 0}};
#undef S
#undef I
#undef B

rw_component *comp(const prop_access *a) { return static_cast<rw_component *>(a->object); }
uint32_t code_of(const prop_access *a) { return static_cast<uint32_t>(prop_row_parameter(a)); }
// The low byte of a store code is the component kind and the next byte the value kind. The kind is
// compared with the component before the store is touched, so a code is not used on a component it
// was not made for.
int code_kind(uint32_t code) { return static_cast<int>(code & 0xFF); }
int code_value_kind(uint32_t code) { return static_cast<int>((code >> 8) & 0xFF); }

int subtype(rw_component *c) { return rw_prop_get_int(c, RWP_DETAIL_SUBTYPE); }
int detail_kind(rw_component *c) { return rw_prop_get_int(c, RWP_DETAIL_TYPE); }
int action_code(rw_component *c) { return rw_prop_get_int(c, RWP_ACTION_TYPE); }
// Reads c->kind first, so the subtype is asked only of a Detail. An instance Detail has no
// statement, bundle or break call to show.
bool has_data(rw_component *c) { return c->kind == RWC_DETAIL && subtype(c) != RWD_SUBTYPE_INSTANCE; }
bool is_print(rw_component *c) { return c->kind == RWC_ACTION && action_code(c) == RWA_PRINT; }
bool is_subreport(rw_component *c) { return c->kind == RWC_ACTION && action_code(c) == RWA_SUBREPORT; }

// one_per_page is bit 0 of a Group too.
uint32_t code_for(const prop_access *a) {
  // The table row for one_per_page names the Detail slot. Without this exchange a Group would fail
  // the kind check in component_get and component_set with PR_E_OBJ_TYPE.
  if (a->property == PR_RW_ONE_PER_PAGE && comp(a)->kind == RWC_GROUP) return rw_prop_id(0, RWV_BIT, RWC_GROUP);
  return code_of(a);
}

// The validity rules, for a component of the property's own kind.
bool valid(rw_component *c, int property) {
  // Since component_get asks this before it compares kinds, a read on the wrong kind can give
  // either error. sql_statement on a Group fails has_data and gives PR_E_PROP, while page_size on
  // a Group passes the default here and then gives PR_E_OBJ_TYPE.
  switch (property) {
    case PR_RW_SQL_STATEMENT:
    case PR_RW_PRE_BREAK_CALL: return has_data(c);
    case PR_RW_DETAIL_BUNDLE: return has_data(c) && detail_kind(c) == RWD_RECEIVE;
    case PR_RW_ONE_PER_PAGE: return has_data(c) || c->kind == RWC_GROUP;
    case PR_RW_USE_DEFAULT_CURSOR: return has_data(c) && detail_kind(c) == RWD_SQL;
    case PR_RW_GROUP_CUSTOM_SPACE: return (rw_prop_get_int(c, RWP_GROUP_ONE_DETAIL_FOOTER) != 0);
    // One string slot serves the names area, function_call and report_invocation, which share this
    // id in kNames. End Page is the action type that has no such string.
    case PR_RW_ACTION_STRING: return action_code(c) != RWA_END_PAGE;
    case PR_RW_INDENT: return is_print(c) || is_subreport(c);
    case PR_RW_AREA_JUSTIFICATION:
    case PR_RW_AREA_SHRINK:
    case PR_RW_AREA_KEEP_ON_PAGE: return is_print(c);
    case PR_RW_REPORT_RESERVE_LINES:
    case PR_RW_REPORT_KEEP_ON_PAGE:
    case PR_RW_REPORT_USE_CALLER_LAYOUT:
    case PR_RW_REPORT_USE_CALLER_GROUPS: return is_subreport(c);
    default: return true;
  }
}

// Details, calls and End Page actions have no XML properties. component_get applies this rule with
// PROP_F_SET as well, unlike valid().
bool xml_valid(rw_component *c) {
  return c->kind == RWC_REPORT || c->kind == RWC_FORMAT || c->kind == RWC_GROUP || is_print(c) ||
         is_subreport(c);
}

// The widget type is worked out from kind, subtype and action code at each read and is not stored,
// which is why it cannot be set. An action code other than the three listed counts as a call.
int widget_type_of(rw_component *c) {
  switch (c->kind) {
    case RWC_REPORT: return PV_REPORT;
    case RWC_FORMAT: return PV_PAGE_FORMAT;
    case RWC_DETAIL: return subtype(c) == RWD_SUBTYPE_INSTANCE ? PV_INSTANCE : PV_DETAIL;
    case RWC_GROUP: return PV_REPORT_GROUP;
    case RWC_ACTION:
      switch (action_code(c)) {
        case RWA_PRINT: return PV_PRINT;
        case RWA_SUBREPORT: return PV_SUBREPORT;
        case RWA_END_PAGE: return PV_END_PAGE;
        default: return PV_CALL;
      }
    default: return 0;
  }
}

bool setting(const prop_access *a) { return (a->flags & PROP_F_SET) != 0; }

// A string read in the registry's single-line mode: the first line, at most
// 255 characters.
int result_text(prop_access *a, const char *text) {
  if (!text) text = "";
  // Only a plain interactive read is shortened. With PROP_F_SET also on, the full text is
  // returned.
  if ((a->flags & (PROP_F_INTERACTIVE | PROP_F_SET)) != PROP_F_INTERACTIVE) return prop_result_str(a, text);
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  // Cuts before the first CR or LF: "SELECT a\nFROM b" gives "SELECT a". The cut is made on a copy
  // in the scratch buffer, so the stored text stays whole.
  size_t n = std::strcspn(text, "\r\n");
  if (n > 255) n = 255;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

// Returns a negative code on failure, 0 for a read and 1 when PROP_F_SET is on. The result is
// filled in for both uses, so the conversions below must mirror those in component_set.
int component_get(prop_access *a) {
  rw_component *c = comp(a);
  // Sets are not held to the validity rules; the getter forces them through.
  int done = setting(a) ? 1 : 0;
  switch (a->property) {
    case PR_NAME: {
      int rc = prop_result_str(a, c->name ? c->name : "");
      return rc < 0 ? rc : done;
    }
    case PR_WIDGET_TYPE:
      if (setting(a)) return PR_E_NO_SET;
      return prop_result_int(a, widget_type_of(c));
    case PR_COMMENTS: {
      int rc = prop_get_edit(a);
      return rc < 0 ? rc : done;
    }
    case PR_XML_TAG:
    case PR_XML_ATTRIBUTES:
    case PR_XML_PREFIX:
    case PR_XML_POSTFIX: {
      if (!xml_valid(c)) return PR_E_PROP;
      int rc = prop_get_edit(a);
      return rc < 0 ? rc : done;
    }
    default: break;
  }
  uint32_t code = code_for(a);
  // A read is checked against the validity rules first, then the kind.
  if (!setting(a) && !valid(c, a->property)) return PR_E_PROP;
  // This check holds for sets too, because the code addresses a slot of one component kind only.
  if (code_kind(code) != c->kind) return PR_E_OBJ_TYPE;
  int rc;
  switch (code_value_kind(code)) {
    case RWV_STRING: rc = result_text(a, rw_prop_get_str(c, code)); break;
    case RWV_INT: {
      int v = rw_prop_get_int(c, code);
      // A stored 0 is reported as the default, so a duplex set to 0 reads back as -1.
      if (a->property == PR_RW_DUPLEX && v == 0) v = -1;  // PV_RW_DEFAULT
      rc = prop_result_int(a, v);
      break;
    }
    default: {
      int v = rw_prop_get_int(c, code);
      // The stored bit has the opposite sense of the property: a stored 0 reads as 1.
      // component_set turns it the same way, and the two must change together.
      if (a->property == PR_RW_ONE_DETAIL_FOOTER) v = !v;
      rc = prop_result_int(a, v);
      break;
    }
  }
  return rc < 0 ? rc : done;
}

// Does not ask valid(), so a value may be stored before the component has the type that uses it.
// An indent set on an End Page action is kept, but reading it gives PR_E_PROP until the action
// becomes a Print or a subreport.
int component_set(prop_access *a) {
  rw_component *c = comp(a);
  switch (a->property) {
    case PR_NAME:
      if (a->type != PROP_T_STR) return PR_E_NO_SET;
      return rw_component_set_name(c, a->sval) == 0 ? 0 : PR_E_ERROR;
    case PR_WIDGET_TYPE: return PR_E_NO_SET;
    case PR_COMMENTS:
    case PR_XML_ATTRIBUTES:
    case PR_XML_PREFIX:
    case PR_XML_POSTFIX: return prop_set_edit(a);
    case PR_XML_TAG: return prop_set_xml_tag(a);
    default: break;
  }
  uint32_t code = code_for(a);
  if (code_kind(code) != c->kind) return PR_E_OBJ_TYPE;
  bool text = code_value_kind(code) == RWV_STRING;
  // Text slots take only strings and the others only non-strings; nothing is converted. A string
  // given for duplex is refused with PR_E_PROP_VAL.
  if (text != (a->type == PROP_T_STR)) return PR_E_PROP_VAL;
  int rc;
  if (text) {
    rc = rw_prop_set_str(c, code, a->sval);
  } else {
    int v = a->ival;
    // Any non-zero value is stored as 0, and 0 is stored as 1.
    if (a->property == PR_RW_ONE_DETAIL_FOOTER) v = !v;
    rc = rw_prop_set_int(c, code, v);
    // A new detail type drops the statement, even when the type is the same as before. A caller
    // that sets both must set the type first, or the statement is lost. A refused type leaves the
    // statement alone.
    if (rc == 0 && a->property == PR_RW_DETAIL_TYPE) rw_prop_set_str(c, RWP_DETAIL_STATEMENT, nullptr);
  }
  // The store keeps 16 bits of an integer: what it refuses is a bad value.
  if (rc != 0) return text ? PR_E_ERROR : PR_E_PROP_VAL;
  return 0;
}

// ---- widget bindings ----
const prop_table_entry kFieldBindingRows[] = {
    {PR_RW_PLACEMENT}, {PR_RW_VALUE},     {PR_RW_VALUE_SOURCE}, {PR_RW_INITIALIZE_IN},
    {PR_RW_UPDATE_IN}, {PR_RW_CONTEXT},   {PR_PLACEMENT},       {0}};
// A display text has a placement but no value, source or context. It shares binding_get and
// binding_set with fields, where both placement ids take the default branch.
const prop_table_entry kTextBindingRows[] = {{PR_RW_PLACEMENT}, {PR_PLACEMENT}, {0}};

// The cast to 16 bits restores the sign: the bytes FF FF give -1, not 65535.
int be16(const uint8_t *p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

// Packs placement, value and context as 16-bit numbers, high byte first, then the three strings,
// each ended by a NUL. With the source "qty" and the other strings empty that is 6 + 4 + 1 + 1 =
// 12 bytes. binding_of depends on this order.
std::vector<uint8_t> binding_bytes(const rw_binding &b) {
  std::vector<uint8_t> out;
  for (int v : {b.placement, b.value, b.context}) {
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  for (const std::string *s : {&b.source, &b.initialize_in, &b.update_in}) {
    out.insert(out.end(), s->begin(), s->end());
    out.push_back(0);
  }
  return out;
}

bool uses_source(int value) { return value == PV_RW_COPY || value == PV_RW_HISTORY || value == PV_RW_TOTAL; }
bool uses_in(int value) { return value == PV_RW_HISTORY || value == PV_RW_TOTAL; }
bool uses_context(int value) { return value != PV_RW_PAGE_NUMBER; }

// Says which properties mean something for a value kind. A page number has no context, and a copy
// has a source but no initialize or update place.
bool binding_valid(int property, int value) {
  switch (property) {
    case PR_RW_VALUE_SOURCE: return uses_source(value);
    case PR_RW_INITIALIZE_IN:
    case PR_RW_UPDATE_IN: return uses_in(value);
    case PR_RW_CONTEXT: return uses_context(value);
    default: return true;
  }
}

bool report_screen(const prop_access *a) {
  auto *h = static_cast<obj_header *>(a->object);
  return h && rw_screen_tree(h->screen) != nullptr;
}

int binding_get(prop_access *a) {
  // placement (338) is the report writer's only on a screen with a tree;
  // elsewhere the core answers it.
  if (a->property == PR_PLACEMENT && !report_screen(a)) return PR_E_PROP;
  rw_binding b = fw::report::binding_of(a->object);
  if (!setting(a) && !binding_valid(a->property, b.value)) return PR_E_PROP;
  int rc;
  switch (a->property) {
    case PR_RW_VALUE: rc = prop_result_int(a, b.value); break;
    case PR_RW_CONTEXT: rc = prop_result_int(a, b.context); break;
    case PR_RW_VALUE_SOURCE:
    case PR_RW_INITIALIZE_IN:
    case PR_RW_UPDATE_IN: {
      const std::string &s = a->property == PR_RW_VALUE_SOURCE    ? b.source
                             : a->property == PR_RW_INITIALIZE_IN ? b.initialize_in
                                                                  : b.update_in;
      // The binding is a local copy whose strings end with this function, so the text is moved to
      // the scratch buffer before it is returned.
      char *out = rt_scratch_buffer();
      if (!out) return PR_E_MALLOC;
      // strncpy writes no NUL when the text fills the space, hence the end set by hand on the next
      // line.
      std::strncpy(out, s.c_str(), fw::mem::kScratchSize - 1);
      out[fw::mem::kScratchSize - 1] = '\0';
      rc = prop_result_str(a, out);
      break;
    }
    default: rc = prop_result_int(a, b.placement); break;
  }
  return rc < 0 ? rc : (setting(a) ? 1 : 0);
}

int binding_set(prop_access *a) {
  // The binding is one packed edit, so changing one property means unpacking all of it, changing
  // one member and writing everything back.
  rw_binding b = fw::report::binding_of(a->object);
  // What the present value kind does not use is reset first.
  if (!uses_source(b.value)) b.source.clear();
  // The test uses the value kind from before this set, so the value must be set before its source.
  // A source set while the kind is still one without a source is stored, but the next set, even
  // the one that brings in PV_RW_COPY, clears it again.
  if (!uses_in(b.value)) {
    b.initialize_in.clear();
    b.update_in.clear();
  }
  if (!uses_context(b.value)) b.context = PV_RW_DEFAULT_CONTEXT;
  const char *s = a->sval ? a->sval : "";
  switch (a->property) {
    case PR_RW_VALUE: b.value = a->ival; break;
    case PR_RW_CONTEXT: b.context = a->ival; break;
    case PR_RW_VALUE_SOURCE: b.source = s; break;
    case PR_RW_INITIALIZE_IN: b.initialize_in = s; break;
    case PR_RW_UPDATE_IN: b.update_in = s; break;
    default: b.placement = a->ival; break;
  }
  std::vector<uint8_t> bytes = binding_bytes(b);
  // Allows 253 packed bytes. Numbers and NULs take 9 of them, which leaves 244 characters for the
  // three strings together. binding_store keeps the same limit.
  if (bytes.size() + 2 > 255) return PR_E_PROP;
  int rc = ext_edit_set(obj_ext_of(a->object), kBindingEdit, bytes.data(), static_cast<int>(bytes.size()));
  if (rc == -2) return PR_E_PROP;
  return rc < 0 ? PR_E_MALLOC : 0;
}

// ---- the screen flag ----
const prop_table_entry kScreenRows[] = {{PR_RW_OLD_QUORVEX_COMPATIBLE}, {0}};

int screen_get(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  int rc = prop_result_bool(a, (s->sflags & SF_RW_OLD_COMPATIBLE) != 0);
  return rc < 0 ? rc : 0;
}

// Changes a single bit of sflags and leaves the screen's other flags as they were.
int screen_set(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  if (a->ival)
    s->sflags |= SF_RW_OLD_COMPATIBLE;
  else
    s->sflags &= ~static_cast<uint32_t>(SF_RW_OLD_COMPATIBLE);
  return 0;
}

// ---- application settings ----
const prop_table_entry kAppRows[] = {
    {PR_RW_POLL_FREQUENCY}, {PR_RW_VIEW_FULL_PAGE}, {PR_RW_MERGE_IS_BROKEN}, {0}};

// The graphical page display is the one in force (the viewer puts the
// character one in its place without a presentation hook).
bool graphical_page_display() { return rwv_display_get() == rwv_gui_display; }

int app_get(prop_access *a) {
  fw::report::State &st = fw::report::state();
  switch (a->property) {
    case PR_RW_POLL_FREQUENCY: return prop_result_int(a, st.drivers.status_interval);
    case PR_RW_MERGE_IS_BROKEN: return prop_result_int(a, st.props.merge_is_broken);
    default:  // view_full_page
      // Reads 0 without a presentation hook or while another display is in force; the graphical
      // display is asked only when both conditions hold.
      return prop_result_int(a, pi_notify_hook && graphical_page_display() ? rwv_display(RWV_DISPLAY_IS_FIT, nullptr, nullptr) : 0);
  }
}

// These settings belong to the whole report writer: they go to the shared state or the viewer, and
// a->object is not looked at.
int app_set(prop_access *a) {
  fw::report::State &st = fw::report::state();
  switch (a->property) {
    case PR_RW_POLL_FREQUENCY: st.drivers.status_interval = a->ival; return 0;
    case PR_RW_MERGE_IS_BROKEN: st.props.merge_is_broken = a->ival; return 0;
    default:
      // Zero runs the actual-size command whatever the display. A non-zero value without the
      // graphical display changes nothing and still returns 0.
      if (a->ival == 0)
        exe_run_ctrl_string("^sm_rw_view_menu view_actsize");
      else if (pi_notify_hook && graphical_page_display())
        exe_run_ctrl_string("^sm_rw_view_menu view_zoomfull");
      return 0;
  }
}

// Only the component rows are declared with parameters, since component_get and component_set need
// the store code from the row. The other handlers go by the property id alone. The zero row ends
// the table.
const prop_kind_desc kDescs[] = {
    {OBJ_APPLICATION, kAppRows, PROP_ROW_ID, app_get, app_set},
    {OBJ_FIELD, kFieldBindingRows, PROP_ROW_ID, binding_get, binding_set},
    {OBJ_TEXT, kTextBindingRows, PROP_ROW_ID, binding_get, binding_set},
    {OBJ_SCREEN, kScreenRows, PROP_ROW_ID, screen_get, screen_set},
    {OBJ_REPORT, kComponentRows, PROP_ROW_PARAM, component_get, component_set},
    {0, nullptr, 0, nullptr, nullptr}};

}  // namespace

namespace fw::report {

// Accepts a missing or short edit: whatever the data does not reach keeps its rw_binding default.
// With 5 bytes, placement and value are read and the context stays as it was.
rw_binding binding_of(void *object) {
  rw_binding b;
  if (!object) return b;
  int len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(object), kBindingEdit, &len);
  if (!d || len < 1) return b;
  if (len >= 2) b.placement = be16(d);
  if (len >= 4) b.value = be16(d + 2);
  if (len >= 6) b.context = be16(d + 4);
  // The strings follow the three numbers. For the 12 bytes of a binding with the source "qty", at
  // goes from 6 to 10, 11 and 12.
  int at = 6;
  for (std::string *s : {&b.source, &b.initialize_in, &b.update_in}) {
    if (at >= len) break;
    // A string without its NUL takes the rest of the data, and the loop then stops with the later
    // strings empty.
    const void *nul = std::memchr(d + at, 0, static_cast<size_t>(len - at));
    int n = nul ? static_cast<int>(static_cast<const uint8_t *>(nul) - (d + at)) : len - at;
    s->assign(reinterpret_cast<const char *>(d + at), static_cast<size_t>(n));
    at += n + 1;
  }
  return b;
}

// Stores the binding as given, without clearing what its value kind does not use, as binding_set
// would. Returns -1 for a null object, a binding over the size limit or a failed store.
int binding_store(void *object, const rw_binding &b) {
  std::vector<uint8_t> bytes = binding_bytes(b);
  if (!object || bytes.size() + 2 > 255) return -1;
  return ext_edit_set(obj_ext_of(object), kBindingEdit, bytes.data(), static_cast<int>(bytes.size())) < 0 ? -1 : 0;
}

}  // namespace fw::report

extern "C" int rw_register_props(void) {
  // Once per registry: the tests start the report writer many times.
  if (prop_lookup_name("action_type") == PR_RW_ACTION_TYPE) return 0;
  // Names and handlers are registered in one call, so finding a single name above is enough to
  // know that the module is in place. A failure here is passed on to the caller.
  return prop_register_module(PR_RW, kNames, kDescs);
}
