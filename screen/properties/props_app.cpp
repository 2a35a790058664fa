// Application properties: engine-wide settings, run-time options, option
// strings, behaviour and compatibility flags, arguments and session state.
#include "display/zoom.h"
#include "screen/properties/props_app.h"

#include <bit>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/message_box.h"
#include "executive/bundle_limits.h"
#include "executive/ctrl_strings.h"
#include "executive/field_ref.h"
#include "executive/inquire_screen.h"
#include "executive/modal_state.h"
#include "executive/mouse.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "screen/component_hooks.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/objects.h"
#include "screen/properties/props_tables.h"
#include "screen/screen_state.h"
#include "script/vorl_call.h"

using fw::screen::AppProps;

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

namespace {

// The application object's state.

AppProps &app() {
  // Returns a reference into the shared screen state, so the handlers below write straight to it
  // and app_reset replaces it in place.
  return scr_st().app;
}

// Handlers give out a copy and not the string's own pointer, because a later set may move the
// string's storage. Text is cut at kScratchSize - 1 characters, and the result is null when there
// is no buffer.
char *scratch_copy(const std::string &s) {
  char *buf = rt_scratch_buffer();
  if (!buf) return nullptr;
  std::strncpy(buf, s.c_str(), fw::mem::kScratchSize - 1);
  buf[fw::mem::kScratchSize - 1] = '\0';
  return buf;
}

// Table 1: terminal type, user name, version.
int info_get(prop_access *a) {
  switch (a->property) {
    case PR_SMTERM: {
      // Before start-up has chosen a terminal type the environment's is the answer.
      const char *t = sm_pinquire(P_TERM);
      // An empty terminal type counts as not chosen, just like null; if the environment has none
      // either, the property reads as "".
      if (!t || !*t) t = sm_getenv("SMTERM");
      return prop_result_str(a, t ? t : "");
    }
    case PR_SMUSER: {
      const char *u = rt_user_name();
      return prop_result_str(a, u ? u : "");
    }
    case PR_VERSION:
      return prop_result_str(a, scratch_copy(app().version));
    default:
      return PR_E_PROP;
  }
}

int info_set(prop_access *a) {
  // One descriptor serves the three rows of kInfo, so prop_apply_set finds a setter for the user
  // name and the version too; they are refused here.
  if (a->property != PR_SMTERM) return PR_E_NO_SET;
  sm_pset(P_TERM, a->sval ? a->sval : "");
  return 0;
}

// Table 2: run-time option values; the row's parameter is the option number.
int option_get(prop_access *a) {
  // The same call reads and writes: RT_OPTION_QUERY in place of a value asks for the current
  // setting.
  return prop_result_int(a, sm_option(prop_row_parameter(a), RT_OPTION_QUERY));
}
int option_set(prop_access *a) {
  // A negative answer from sm_option is reported as a bad value, whatever the reason was.
  return sm_option(prop_row_parameter(a), a->ival) < 0 ? PR_E_PROP_VAL : 0;
}

// Table 3: option strings; the row's parameter is the slot. A read leaves
// the slot as it is (a value longer than a scratch buffer stays whole).
int soption_get(prop_access *a) {
  int slot = prop_row_parameter(a);
  // The slot comes from the kStrings row; it is checked before it is used to look the value up.
  if (slot < 0 || slot >= CFG_OPTION_SLOTS) return PR_E_PROP;
  const char *value = cfg_option_value(slot);
  return prop_result_str(a, scratch_copy(value ? value : ""));
}
int soption_set(prop_access *a) {
  // sm_soption answers with null when it fails, which becomes PR_E_PROP_VAL.
  return sm_soption(prop_row_parameter(a), a->sval) ? 0 : PR_E_PROP_VAL;
}

// Table 4: the element under the mouse, as the mouse support last saw it.
int mouse_get(prop_access *a) {
  // The record starts zeroed, so without an element under the mouse e is null and the reads below
  // give "" or 0.
  ms_inquiry m{};
  sm_ms_state(&m);
  fld_element *e = m.element;
  switch (a->property) {
    case PR_MOUSE_SCREEN_NAME: {
      const char *name = sm_mus_form();
      return prop_result_str(a, scratch_copy(name ? name : ""));
    }
    case PR_MOUSE_FIELD_NAME: {
      // Both the element and its field may be missing, so both are tested before the name is asked
      // for.
      const char *name = e && e->field ? obj_name(e->field) : nullptr;
      return prop_result_str(a, scratch_copy(name ? name : ""));
    }
    case PR_MOUSE_FIELD_OCC: return prop_result_int(a, e ? edit_elem_occurrence(e) : 0);
    // The remaining row, PR_MOUSE_FIELD, reads the element's number.
    default: return prop_result_int(a, e ? e->number : 0);
  }
}

// Tables 6 and 7: a bit of the behaviour or compatibility word.
int behaviour_get(prop_access *a) {
  // The row's parameter is a bit number, not a mask: PR_KOV5_IND_ATTR has 6, so the word is
  // shifted right by 6 and bit 0 of the result is the value.
  return prop_result_bool(a, (app().behaviour >> prop_row_parameter(a)) & 1);
}
int behaviour_set(prop_access *a) {
  // For parameter 6 the mask is 0x40. Any non-zero value sets that bit and 0 clears it; the other
  // bits stay as they are.
  uint32_t bit = 1u << prop_row_parameter(a);
  app().behaviour = a->ival ? app().behaviour | bit : app().behaviour & ~bit;
  return 0;
}
// The compatibility word is the foundation's app_compat_flags, which every
// layer (the date rules, the layout, the window driver) reads.
int compat_get(prop_access *a) { return prop_result_bool(a, (app_compat_flags >> prop_row_parameter(a)) & 1); }
// Works like behaviour_set but on a global word outside AppProps, which is why app_reset has to
// clear that word separately.
int compat_set(prop_access *a) {
  uint32_t bit = 1u << prop_row_parameter(a);
  app_compat_flags = a->ival ? app_compat_flags | bit : app_compat_flags & ~bit;
  return 0;
}

// Table 5: rows with handlers of their own.
int argc_get(prop_access *a) { return prop_result_int(a, app().argc); }
int argv_get(prop_access *a) {
  // Indexes count from 1, and a read without an index (0) means the first argument. Index 2
  // therefore reads argv[1].
  int i = a->index ? a->index : 1;
  // Both limits are needed: prop_set_args records the count even when it gets no argument array,
  // and the vector is then shorter than argc.
  if (i < 1 || i > app().argc || i > static_cast<int>(app().argv.size())) return PR_E_ITEM;
  return prop_result_str(a, scratch_copy(app().argv[i - 1]));
}

// Contains every value that codeset_from_code_page can return (874 and 2250 to 2258). It leaves
// out 9999, so a set cannot bring back the "not yet derived" state of prop_codeset.
bool codeset_accepted(int v) {
  return (v >= 4 && v <= 13) || v == 106 || (v >= 109 && v <= 111) || v == 2004 || v == 2011 ||
         v == 2087 || v == 2009 || v == 2048 || v == 2050 || v == 2052 ||
         (v >= 2250 && v <= 2258) || v == 874;
}
// Goes through prop_codeset and not the field, so that the first read derives the value.
int codeset_get(prop_access *a) { return prop_result_int(a, prop_codeset()); }
int codeset_set(prop_access *a) {
  if (!codeset_accepted(a->ival)) return PR_E_PROP_VAL;
  app().codeset = a->ival;
  return 0;
}

int fill_get(prop_access *a) { return prop_result_int(a, app().fill_character); }
int fill_set(prop_access *a) {
  // Accepts 0 and 255 themselves. On -1 or 256 it returns before the store, so the old character
  // stays.
  int rc = prop_check_range(a, 0, 255);
  if (rc < 0) return rc;
  app().fill_character = a->ival;
  return 0;
}

// Nothing is stored for this property: each read asks for the top zoom, and a non-null answer
// means a zoom is open.
int in_zoom_get(prop_access *a) { return prop_result_bool(a, zoom_top() != nullptr); }
// An installed notify hook is the sign of a GUI driver, and rw_hook is likewise the sign of the
// report writer.
int in_gui_get(prop_access *a) { return prop_result_bool(a, pi_notify_hook != nullptr); }
// The server, web and agent rows answer with constants that depend on no state.
int zero_get(prop_access *a) { return prop_result_int(a, 0); }
int in_web_get(prop_access *a) { return prop_result_bool(a, 0); }
int has_rw_get(prop_access *a) { return prop_result_bool(a, rw_hook != nullptr); }
int agent_get(prop_access *a) { return prop_result_int(a, 3); }

// Returns a reference so that the getter and the setter share one choice of string. Every property
// other than PR_QUERYENDSESSION gets the end text, so only the two session rows may use these
// handlers.
std::string &session_text(int property) {
  return property == PR_QUERYENDSESSION ? app().query_end : app().end;
}
int session_get(prop_access *a) { return prop_result_str(a, scratch_copy(session_text(a->property))); }
int session_set(prop_access *a) {
  // While a nested input loop holds the input the text cannot be changed; rt_query_end_session and
  // rt_end_session do not use it in that state either.
  if (prop_modal_input_state()) return PR_E_NO_SET;
  session_text(a->property) = a->sval ? a->sval : "";
  return 0;
}

int idle_get(prop_access *a) { return prop_result_int(a, app().menu_idle_timeout); }
int idle_set(prop_access *a) {
  app().menu_idle_timeout = a->ival;
  return 0;
}

int provider_get(prop_access *a) {
  // The environment is consulted at most once, on the first read, and only if nothing was set
  // before.
  if (!app().have_provider) {
    const char *env = sm_getenv("SMPROVIDERURL");
    app().provider_url = env ? env : "";
    app().have_provider = true;
  }
  return prop_result_str(a, scratch_copy(app().provider_url));
}
int provider_set(prop_access *a) {
  app().provider_url = a->sval ? a->sval : "";
  // The flag is kept apart from the text so that a URL set to "" stays empty and is not replaced
  // from the environment on the next read.
  app().have_provider = true;
  return 0;
}

// The tooltip style belongs to the GUI driver.
int tooltip_style_get(prop_access *a) {
  // The value starts at -1 so that a driver which reports success without filling it in still
  // counts as giving no answer. Without a GUI driver the property does not exist and reads as
  // PR_E_PROP.
  int value = -1;
  if (!pi_notify_hook || pi_notify_hook(PI_N_TOOLTIP_GET, 0, &value) < 0 || value < 0) return PR_E_PROP;
  return prop_result_int(a, value);
}
int tooltip_style_set(prop_access *a) {
  int value = a->ival;
  // The new style travels in the second argument; there is no result to fetch, so the pointer is
  // null.
  if (!pi_notify_hook || pi_notify_hook(PI_N_TOOLTIP_SET, value, nullptr) < 0) return PR_E_PROP;
  return 0;
}

// The message catalog keeps the override texts.
int message_get(prop_access *a) {
  // The value index of the access is the message number, so this one property reaches every
  // catalog text by index. A message without text reads as "".
  const char *t = sm_msg_get(a->index);
  return prop_result_str(a, t ? scratch_copy(t) : "");
}
int message_set(prop_access *a) {
  return sm_msg_set(a->index, a->sval) < 0 ? PR_E_MALLOC : 0;
}

// The executive's application-wide control-string table.
int ctrl_get(prop_access *a) {
  // An index of 0 means none was given, and a control string cannot be found without one, so both
  // handlers refuse it.
  if (a->index == 0) return PR_E_PROP_ITEM;
  const char *t = sm_getjctrl(a->index, 1);
  return prop_result_str(a, t ? scratch_copy(t) : "");
}
int ctrl_set(prop_access *a) {
  if (a->index == 0) return PR_E_PROP_ITEM;
  // A negative answer from the table is passed on as PR_E_MALLOC.
  return sm_putjctrl(a->index, a->sval, 1) < 0 ? PR_E_MALLOC : 0;
}

// The object API's component system in use; with none registered it is 0
// and cannot be set.
int component_get(prop_access *a) {
  return prop_result_int(a, scr_components.current_system ? scr_components.current_system() : 0);
}
int component_set(prop_access *a) {
  // The hook's result goes back unchanged as the result of the set, so it must follow the
  // convention that negative means failure.
  return scr_components.set_current_system ? scr_components.set_current_system(a->ival) : PR_E_RANGE;
}

int xml_error_get(prop_access *a) { return prop_result_bool(a, app().xml_import_error); }
int xml_error_set(prop_access *a) {
  // Any non-zero value is stored as 1. prop_set_xml_import_error writes the same flag for engine
  // code, without going through dispatch.
  app().xml_import_error = a->ival ? 1 : 0;
  return 0;
}

// Rows may stand in any order, because the registry sorts them after merging; only the closing row
// with id 0 has a fixed place, since it ends the table.
const prop_table_entry kInfo[] = {{PR_SMTERM}, {PR_SMUSER}, {PR_VERSION}, {0}};

// The second number goes to sm_option as it stands, so it must match the run-time option
// numbering. The numbers have gaps (PR_IN_HARROW is 9 and PR_IN_MNUFOLD 11) and must not be closed
// up.
const prop_row_param kOptions[] = {
    {PR_F_EXTREC, 0},          {PR_F_EXTOPT, 1},        {PR_F_EXTSEP, 2},
    {PR_IN_BLOCK, 3},          {PR_IN_WRAP, 4},         {PR_IN_RESET, 5},
    {PR_IN_ENDCHAR, 6},        {PR_IN_VALID, 7},        {PR_IN_VARROW, 8},
    {PR_IN_HARROW, 9},         {PR_IN_MNUFOLD, 11},     {PR_IN_SEARCH, 12},
    {PR_IN_SUBMENU, 13},       {PR_ER_ACK_KEY, 14},     {PR_ER_KEYUSE, 15},
    {PR_ER_SP_WIND, 16},       {PR_DW_OPTIONS, 25},     {PR_FCASE, 26},
    {PR_ZM_SH_OPTIONS, 27},    {PR_ZM_SC_OPTIONS, 28},  {PR_IND_OPTIONS, 29},
    {PR_IND_PLACEMENT, 30},    {PR_SB_OPTIONS, 31},     {PR_SMSGPOS, 33},
    {PR_ENTEXT_OPTION, 37},    {PR_EXPHIDE_OPTION, 38}, {PR_DA_CENTBREAK, 45},
    {PR_ZM_DISPLAY, 52},       {PR_EMPHASIS, 53},       {PR_OP_SUBMENU, 60},
    {PR_MB_SYSTEM, 63},        {PR_SCR_KEY_OPT, 68},    {PR_CHAR_VAL_OPT, 69},
    {PR_AUTO_TOGGLE, 70},      {PR_WWTAB, 71},          {PR_XMIT_LAST, 72},
    {PR_CLICK_TIME, 73},       {PR_MESSAGE_WINDOW, 77}, {PR_CLOSELAST_OPT, 82},
    {PR_LISTBOX_SELECTION, 83}, {PR_TOOLBAR_DISPLAY, 84}, {PR_WW_COMPATIBLE, 86},
    {PR_OCTAL_SUPPORT, 88},    {PR_JAVA_USE, 89},       {PR_CI_BYPASS_CACHE, 90},
    {PR_CI_BYPASS_LIBRARY, 91}, {0, 0}};

// The second number is the slot used by soption_get and soption_set. Slot 14 has no property, so
// the rows go from 13 to 15.
const prop_row_param kStrings[] = {
    {PR_SMFEXTENSION, 0},  {PR_SMLPRINT, 1},       {PR_SMPATH, 2},         {PR_SMEDITOR, 3},
    {PR_SMLDBLIBNAME, 4},  {PR_SMLDBNAME, 5},      {PR_SMVIEWER, 6},       {PR_STARTSCREEN, 7},
    {PR_SMTPMONLIST, 8},   {PR_SMTPCLIPFILE, 9},   {PR_SMREXTENSION, 10},  {PR_SMRBHOST, 11},
    {PR_SMRBPORT, 12},     {PR_SMRBCONFIG, 13},    {PR_SMJAVAFACTORY, 15}, {PR_SMJAVAEDITOR, 16},
    {PR_SMJAVALIBRARY, 17}, {PR_SMJAVACOMPILE, 18}, {PR_SMCOMPONENTPREFIX, 19},
    {PR_SMIBMVJAVA, 20},   {PR_SMTPINIT, 21},      {PR_SMIBMWSADMIN, 22},  {0, 0}};

// Its descriptor has no set handler, so prop_apply_set answers PR_E_NO_SET for these rows.
const prop_table_entry kMouse[] = {
    {PR_MOUSE_FIELD}, {PR_MOUSE_FIELD_NAME}, {PR_MOUSE_FIELD_OCC}, {PR_MOUSE_SCREEN_NAME}, {0}};

// Here each row names its own handlers, and the parameter is 0 because they do not read it. The
// descriptor carries prop_row_get and prop_row_set, so the null setter of a row such as PR_ARGC is
// not seen by prop_apply_set, which tests only the descriptor.
const prop_row_fn kOwn[] = {
    {PR_ARGC, 0, argc_get, nullptr},
    {PR_ARGV, 0, argv_get, nullptr},
    {PR_CODESET, 0, codeset_get, codeset_set},
    {PR_FILL_CHARACTER, 0, fill_get, fill_set},
    {PR_IN_ZOOM, 0, in_zoom_get, nullptr},
    {PR_IN_GUI, 0, in_gui_get, nullptr},
    {PR_IN_SERVER, 0, zero_get, nullptr},
    {PR_IN_WEB, 0, in_web_get, nullptr},
    {PR_HAS_RW, 0, has_rw_get, nullptr},
    {PR_AGENT_TYPE, 0, agent_get, nullptr},
    {PR_QUERYENDSESSION, 0, session_get, session_set},
    {PR_ENDSESSION, 0, session_get, session_set},
    {PR_ID, 0, prop_get_id, nullptr},
    {PR_WIDGET_TYPE, 0, prop_get_widget_type, nullptr},
    {PR_MENU_IDLE_TIMEOUT, 0, idle_get, idle_set},
    {PR_MAX_BUNDLES, 0, prop_get_max_bundles, prop_set_max_bundles},
    {PR_PROVIDER_URL, 0, provider_get, provider_set},
    {PR_TOOLTIP_STYLE, 0, tooltip_style_get, tooltip_style_set},
    {PR_MESSAGE, 0, message_get, message_set},
    {PR_CONTROL_STRING, 0, ctrl_get, ctrl_set},
    {PR_CURRENT_COMPONENT_SYSTEM, 0, component_get, component_set},
    {PR_XML_IMPORT_ERROR, 0, xml_error_get, xml_error_set},
    {0, 0, nullptr, nullptr}};

// The number of a compatibility bit, which the row passes to its handlers.
constexpr int bit(app_compat mask) { return std::countr_zero(static_cast<uint32_t>(mask)); }

// Bit numbers within the behaviour word; bit 15 has no property. A number must stay below 32,
// since the handlers shift a 32-bit word by it.
const prop_row_param kBehaviour[] = {
    {PR_KOV5_NO_MDT_EXPHIDE, 0},     {PR_KOV5_PROT_EMPTY_LB, 1},   {PR_KOV5_FMT_IS_NUMERIC, 2},
    {PR_KOV5_SHOW_OPTMNU, 3},        {PR_KOV5_BLANK_NOT_NUMERIC, 4}, {PR_KOV5_NULL_FLD_COLON_EXP, 5},
    {PR_KOV5_IND_ATTR, 6},           {PR_ALLOW_INACTIVE_MDBL, 7},  {PR_HOOK_APP_FOCUS_CHANGE, 8},
    {PR_ZOR426_WIDGET_SIZE, 9},      {PR_GOFIELD_CONTINUE_VAL, 10}, {PR_GRID_MEMBER_AUTO_RESIZE, 11},
    {PR_VORL_NO_DBMS_SEMICOLONS, 12}, {PR_MOUSE_WHEEL_HOVER_SCROLL, 13},
    {PR_MENU_CLOSE_ON_SELECT, 14},   {PR_GUI_FIELD_NUMBERING, 16}, {PR_MSGBOX_CENTER_FRAME, 17},
    {PR_MSGBOX_CENTER_FORM, 18},     {PR_BUTTON_IMAGE_AND_TEXT, 19}, {PR_KOV5_NO_ACCEL_EMPH, 20},
    {PR_EDIT_MASK_PAST_LAST, 21},    {PR_OLD_BITMAP_COLORS, 22},   {0, 0}};

// bit() turns a mask into the number that the handlers shift by: a mask of 0x20 gives 5, and 1u <<
// 5 is 0x20 again. It needs a mask with exactly one bit, because a zero mask would give 32, which
// is no valid shift for this word.
const prop_row_param kCompat[] = {
    {PR_KOV70_SCROLLING_MERGE, bit(APP_SCROLLING_MERGE)},
    {PR_ZOR450_WIDGET_SIZE, bit(APP_WIDGET_SIZE_450)},
    {PR_KOV70_CLR_ALLPROTECT, bit(APP_CLEAR_PROTECTION_WHEN_ALL_SET)},
    {PR_KOV70_PAD_TO_CTYPE, bit(APP_PAD_TO_C_TYPE)},
    {PR_KOV70_EXCESS_ZEROES, bit(APP_EXCESS_ZEROES)},
    {PR_KOV70_EXCESS_MDTS, bit(APP_EXCESS_MDTS)},
    {PR_KOV6_ADJ_LB_WIDTH, bit(APP_LIST_WIDTH_ADJUST_6)},
    {PR_KOV70_ADJ_LB_WIDTH, bit(APP_LIST_WIDTH_ADJUST_70)},
    {PR_KOV70_DISABLE_NEVER_PI, bit(APP_DISABLE_NEVER_PI)},
    {PR_KOV70_DISABLE_RW_FONT_CACHE, bit(APP_NO_REPORT_FONT_CACHE)},
    {PR_KOV70_CLR_OPTMNU, bit(APP_CLEAR_OPTION_MENU)},
    {PR_KOV70_EXTRA_LB_VALID, bit(APP_EXTRA_LIST_VALIDATION)},
    {PR_KOV70_DEFBTN_ON_CLICK, bit(APP_DEFAULT_BUTTON_ON_CLICK)},
    {PR_KOV70_NO_XMIT_CTRLSTR, bit(APP_NO_XMIT_CONTROL_STRING)},
    {PR_KOV70_DISABLE_NEW_MENU_STYLE, bit(APP_NO_NEW_MENU_STYLE)},
    {PR_KOV70_GOFIELD_SCROLL, bit(APP_GOFIELD_SCROLL)},
    {PR_KOV70_CLICK_SELECT_ON_ENTRY, bit(APP_CLICK_SELECT_ON_ENTRY)},
    {PR_KOV70_W16_LB_HEIGHT, bit(APP_LIST_HEIGHT_W16)},
    {PR_KOV70_W32_LB_HEIGHT, bit(APP_LIST_HEIGHT_W32)},
    {PR_KOV70_GRID_ROWSEP_IN_CELL, bit(APP_GRID_ROW_LINES_IN_CELL)},
    {PR_ZUV4_BIG_LISTBOX, bit(APP_BIG_LIST_BOX)},
    {PR_WINDOWS_HONOR_IS_HELP, bit(APP_HONOR_IS_HELP)},
    {PR_VALIDATE_PUSHBUTTONS, bit(APP_VALIDATE_PUSH_BUTTONS)},
    {PR_ZOR420_WIDGET_SIZE, bit(APP_WIDGET_SIZE_420)},
    {PR_XMIT_NO_ACTIVATE, bit(APP_XMIT_NO_ACTIVATE)},
    {PR_NO_TIME_00_00_00, bit(APP_MIDNIGHT_AS_24)},
    {PR_OLD_AX_INITIALIZE, bit(APP_OLD_ACTIVEX_INIT)},
    {PR_KEEP_SORT_ARROW, bit(APP_KEEP_SORT_ARROW)},
    {PR_ZOR450_DATE_VALIDATION, bit(APP_LOOSE_DATE_VALIDATION)},
    {PR_ZOR4_DECIMAL_HANDLING, bit(APP_DECIMAL_HANDLING_4)},
    {PR_TRANSPARENT_LABELS, bit(APP_TRANSPARENT_LABELS)},
    {PR_ALWAYS_ALLOW_AUTOCOMMIT, bit(APP_ALWAYS_ALLOW_AUTOCOMMIT)},
    {0, 0}};

// Each row size must match the struct of its table, because that size is how the registry steps
// through the rows. The dispatch array keeps pointers to these descriptors and rows, so they have
// to live as long as the registration, which static tables do.
const prop_kind_desc kApp[] = {
    {OBJ_APPLICATION, kInfo, PROP_ROW_ID, info_get, info_set},
    {OBJ_APPLICATION, kOptions, PROP_ROW_PARAM, option_get, option_set},
    {OBJ_APPLICATION, kStrings, PROP_ROW_PARAM, soption_get, soption_set},
    {OBJ_APPLICATION, kMouse, PROP_ROW_ID, mouse_get, nullptr},
    {OBJ_APPLICATION, kOwn, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_APPLICATION, kBehaviour, PROP_ROW_PARAM, behaviour_get, behaviour_set},
    {OBJ_APPLICATION, kCompat, PROP_ROW_PARAM, compat_get, compat_set},
    {0, nullptr, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_kind_desc *app_descs() { return kApp; }

// Page 1252 becomes 2252 and 1250 becomes 2250, while 874 keeps its number. Every other page, such
// as 65001, falls back to 2252.
int codeset_from_code_page(int page) {
  if (page == 874) return 874;
  if (page >= 1250 && page <= 1258) return page + 1000;
  return 2252;
}

void app_reset() {
  app() = AppProps{};
  // The compatibility word lives outside AppProps, so the assignment above does not reach it.
  app_compat_flags = 0;
}
}  // namespace fw::props

extern "C" {

void prop_set_args(int *argc, char ***argv) {
  AppProps &s = app();
  // Clearing first makes a second call replace the arguments instead of adding to them.
  s.argv.clear();
  s.argc = argc ? *argc : 0;
  // The strings are copied, so the caller's array need not outlive the call. A null entry becomes
  // "" to keep the later indexes in step, and a null array leaves the vector empty while argc
  // keeps its count.
  for (int i = 0; argv && *argv && i < s.argc; ++i) s.argv.emplace_back((*argv)[i] ? (*argv)[i] : "");
}

// Derived once from the system's ANSI code page (1252 where there is none).
int prop_codeset(void) {
  // 9999 marks a codeset that is not derived yet. The result overwrites it, so the code page is
  // asked for once, and a codeset set earlier through the property is kept.
  if (app().codeset == 9999) app().codeset = fw::props::codeset_from_code_page(rt_ansi_code_page());
  return app().codeset;
}

int prop_fill_character(void) { return app().fill_character; }

void prop_set_xml_import_error(int value) { app().xml_import_error = value ? 1 : 0; }

void prop_set_version(const char *text) { app().version = text ? text : ""; }

// Gives engine code the whole word at once, where the properties show one bit each.
uint32_t prop_behaviour_flags(void) { return app().behaviour; }
uint32_t prop_compat_flags(void) { return app_compat_flags; }

// Runs a session-end procedure (a control function or a script procedure)
// with "name ending logoff"; its integer result is the answer.
int run_session_proc(const std::string &name, int ending, int logoff) {
  char call[300];
  // The name "on_quit" with ending 1 and logoff 0 gives the call "on_quit 1 0". The name is copied
  // before the script runs, so a script that changes the session property does not disturb its own
  // call.
  std::snprintf(call, sizeof call, "%s %d %d", name.c_str(), ending, logoff);
  vorl_value result{};
  result.kind = VV_INT;
  int answer = 0;
  // The answer stays 0 when the call fails or returns something other than an integer or boolean;
  // for rt_query_end_session that counts as a no.
  if (vorl_call_named(call, &result) == 0 && (result.kind == VV_INT || result.kind == VV_BOOL))
    answer = result.payload.i;
  // Runs on every path and only after the integer has been copied out, because the script may have
  // returned a value of another kind.
  calc_value_free(&result);
  return answer;
}

// Message-box styles: the button set in the low bits, the icon above it.
constexpr int kBoxOk = 0, kBoxYesNo = 4, kIconStop = 0x10, kIconQuestion = 0x20;
constexpr int kMsgQueryEndSession = 33139, kMsgNoEndSession = 33140;

int ask_end_session() {
  // Only the yes button gives 1; any other result of the box keeps the session open.
  return sm_message_box(sm_msg_get(kMsgQueryEndSession), "", kBoxYesNo | kIconQuestion, nullptr) == SM_IDYES;
}

int rt_query_end_session(int ending, int logoff) {
  // During a nested input loop the user is asked directly, and neither the configured answer nor a
  // script is used.
  if (prop_modal_input_state()) return ask_end_session();
  const std::string &q = app().query_end;
  // The property holds either one of three fixed words or the name of a procedure. No text at all
  // means yes, so a session ends freely unless the application has set something.
  if (q.empty() || q == "PV_QUERYENDSESSION_YES") return 1;
  if (q == "PV_QUERYENDSESSION_NO") {
    // The refusal is explained to the user before 0 goes back; the box has only an OK button, so
    // its result does not matter.
    sm_message_box(sm_msg_get(kMsgNoEndSession), "", kBoxOk | kIconStop, nullptr);
    return 0;
  }
  if (q == "PV_QUERYENDSESSION_ASK") return ask_end_session();
  // Any other text is taken as a procedure name, and its integer result is returned as it is.
  return run_session_proc(q, ending, logoff);
}

// When the session really ends the engine shuts down in order.
int rt_end_session(int ending, int logoff) {
  // A configured procedure takes the place of the engine's shutdown: its result is returned at
  // once and the shutdown hook below is not called from here.
  if (!prop_modal_input_state() && !app().end.empty()) return run_session_proc(app().end, ending, logoff);
  // With ending 0 the session goes on after all, so nothing is shut down; the hook may also be
  // absent.
  if (ending && rt_startup.shutdown) rt_startup.shutdown();
  return 0;
}

// One of the engine's own nested input loops holds the input.
int prop_modal_input_state(void) { return exe_modal_input_word() != 0; }

}  // extern "C"
