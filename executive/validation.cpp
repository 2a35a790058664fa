// Field validation: the content and edit checks of an occurrence, the hooks
// and functions the application attached, and the VALIDED mark.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "executive/entry_exit.h"
#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/amounts.h"
#include "executive/edit_masks.h"
#include "executive/event_hooks.h"
#include "executive/field_checks.h"
#include "executive/field_messages.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/modal_state.h"
#include "executive/patterns.h"
#include "executive/window_stack.h"
#include "foundation/datetime.h"
#include "foundation/hooks/events.h"
#include "screen/properties/props_app.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/calc_exec.h"
#include "script/registry.h"
#include "script/vorl_call.h"

using namespace fw::exe;

namespace {

constexpr int kValidationScript = 40;
constexpr int kCheckDigit = 15;

// The text of a reference: trailing blanks cut, leading ones too for
// right-justified data.
std::string read_text(const edit_item_ref *ref) {
  // One byte more than the data for the terminator. A read of zero or less gives an empty text.
  std::string out(ref->length + 1u, '\0');
  int n = edit_ref_read(out.data(), ref);
  out.resize(n > 0 ? size_t(n) : 0);
  if (ref->elem_flags[2] & EF2_RIGHT) {
    size_t b = out.find_first_not_of(' ');
    out = b == std::string::npos ? std::string() : out.substr(b);
  }
  return out;
}

// A missing edit and an empty one both give an empty string, so callers that must tell them apart
// ask ext_edit_find first.
std::string edit_text(ext_node *const *list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

fld_element *ref_element(const edit_item_ref *ref) { return static_cast<fld_element *>(ref->object); }

// Whether the occurrence holds its null value (the null-field edit's text).
bool is_null(const edit_item_ref *ref, const std::string &text) {
  fld_record *f = ref_element(ref)->field;
  if (!ext_edit_find(&f->ext, ED_NULLFLD)) return false;
  std::string null_text = edit_text(&f->ext, ED_NULLFLD);
  while (!null_text.empty() && null_text.back() == ' ') null_text.pop_back();
  // The value's text comes without trailing blanks, so the null text had to lose its own before
  // the comparison. A null text of blanks thus equals an empty field.
  return text == null_text;
}

// The must-fill test on the occurrence's text as the reference holds it
// (the data form of a masked field).
bool fills_field(const edit_item_ref *ref) { return edit_text_is_filled(ref) != 0; }

// The failure path: cursor back to the field, the message as a field error
// (with what the field expects, or its label, after it).
int fail(int field, int occurrence, int message, bool continued, const std::string &detail = "") {
  // Once a result of 1 has been accepted in continue mode, the cursor stays where it is.
  if (!continued) sm_o_gofield(field, occurrence);
  // Message 0 shows nothing here; the caller still gets its -1.
  if (message) fw::exe::field_error_with(message, detail);
  return -1;
}

// "use 999-999-9999" for a field whose edit mask fails.
std::string mask_hint(const fld_record *f) {
  int length = 0;
  const char *compiled = edit_mask_of(f, &length);
  if (!compiled) return "";
  // Room for two characters per compiled byte and a terminator; the resize below cuts the text at
  // its real end.
  std::string text(size_t(length) * 2 + 2, '\0');
  edit_mask_decompile(text.data(), compiled);
  text.resize(std::strlen(text.c_str()));
  return text.empty() ? "" : "use " + text;
}

constexpr int kFieldPattern = 42;   // the pattern the whole value must match
constexpr int kFilterPattern = 43;  // the keystroke filter's pattern

// Whether the text matches the field's stored pattern of edit `type` (no
// edit: it does); a damaged form never matches.
bool pattern_matches(fld_record *f, int type, int field, const std::string &text, int occ) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, type, &len);
  if (!d || len <= 0) return true;
  // The matcher works on a copy, so the stored form of the field stays untouched.
  std::vector<uint8_t> form(d, d + len);
  if (rx_form_length(form.data(), len) < 0) {
    fail(field, occ, SM_RX1, false);
    return false;
  }
  return rx_check_field(field, text.c_str(), form.data(), 1, occ) == 0;
}

// Relies on the order of the widget constants: everything from WT_PUSH to WT_VSCALE skips the
// required, must-fill and edit checks, while hooks and functions still run for it.
bool data_widget(const fld_record *f) { return f->widget_type < WT_PUSH || f->widget_type > WT_VSCALE; }

// A running result that is nonzero must be 1 in continue mode.
bool running_ok(int &running, bool continue_mode, bool &continued) {
  if (running == 0) return true;
  // The flag is only ever set here, so one accepted 1 affects the cursor handling of each later
  // failure. Any other nonzero value, or a 1 outside continue mode, ends the validation.
  if (running == 1 && continue_mode) {
    continued = true;
    return true;
  }
  return false;
}

// The argument words of a field function, in the order number, text, occurrence, flags. They are
// pointer-sized because the text travels as an address.
struct Block {
  intptr_t words[4];
};

constexpr uint32_t kContinueValidation = 1u << 10;  // gofield_continue_val of the behaviour flags

// Whether the reference still addresses its occurrence: its element lies on
// the screen validation started on, which is still current.
bool ref_alive(const edit_item_ref *ref, scr_record *screen, int32_t serial) {
  scr_record *s = exe_current_screen();
  // The serial is compared as well as the pointer, because a new screen may occupy the address of
  // a closed one.
  if (!s || s != screen || s->serial != serial) return false;
  // The element pointer is only compared with the screen's table and not followed, as it may be
  // stale by now.
  const fld_element *e = ref_element(ref);
  for (uint32_t i = 0; i < s->n_elems; ++i)
    if (s->elem_table[i] == e) return true;
  return false;
}

void tell_field_event(int subtype, fld_element *e, int occurrence) {
  if (exe_event_hook) exe_event_hook(EXE_EV_FIELD, subtype, e, occurrence);
}

}  // namespace

extern "C" {

// A null element, or a field outside a grid, counts as not suppressed.
int grid_member_val_suppressed(const fld_element *e) {
  if (!e) return 0;
  obj_box *grid = grid_of_member(e->field);
  grid_descriptor *d = grid ? grid_descriptor_get(grid) : nullptr;
  return d ? d->no_validation : 0;
}

}  // extern "C"

extern "C" {

// Runs the named function, or the default one when the name is empty and the screen is not quiet;
// with no function found the field passes with 0. Otherwise the answer and any cursor movement are
// folded into one number: 0 passes, 1 can be accepted in continue mode, and a negative value
// fails.
int val_run_field_func(const char *name, int field, const char *text, int occurrence, int flags) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  reg_func_entry *row = nullptr;
  int kind = FIELD_FUNC;
  if (name && *name) {
    row = reg_lookup(FIELD_FUNC, name);
  } else if (!(s->sflags & SF_QUIET)) {
    row = reg_hook(DFLT_FIELD_FUNC);
    kind = DFLT_FIELD_FUNC;
  }
  if (!row) return 0;
  const int32_t serial = s->serial;
  // Kept from before the call, since cursor movement is judged by comparing the two positions
  // afterwards.
  fld_element *before = s->cur_elem;
  const int before_occ = s->cur_occ;
  Block b{{field, reinterpret_cast<intptr_t>(text), occurrence, flags}};
  // The depth must go up and down around the same call, so that it shows how many field functions
  // are running, nested ones included.
  ++input_state().field_func_depth;
  int answer = reg_invoke(kind, row, 0, b.words);
  --input_state().field_func_depth;
  scr_record *now = exe_current_screen();
  // The function may have closed or replaced the screen, so this comes before anything that
  // touches the cursor or the field.
  if (!now || now != s || now->serial != serial) return -1;
  int result = 0;
  if (answer) {
    if (answer != 1) sm_o_gofield(field, occurrence);
    // On exit an answer of 1 is passed on at once, without the cursor comparison below.
    if (answer == 1 && (flags & K_EXIT)) return 1;
    // On entry or exit a nonzero answer does not fail by itself; in plain validation it gives -2.
    result = (flags & (K_EXIT | K_ENTRY)) ? 0 : -2;
  }
  // Movement adds one: a passing 0 becomes 1, and a failing -2 becomes -1, which still fails. A
  // move made by sm_o_gofield above counts too.
  if (now->cur_elem != before || now->cur_occ != before_occ) result += 1;
  return result;
}

// Takes one occurrence through the built-in checks, then the hooks and functions, the script and
// the calculation, and sets the VALIDED mark only when all of them let it through. The first
// failure returns -1; otherwise the result is 0, or 1 when continue mode accepted a 1. The caller
// owns the reference, but its content is rebuilt on the way, so nothing read from it earlier may
// be relied on afterwards.
int val_field_validate(edit_item_ref *ref, int reason) {
  if (!ref || !ref->object || (ref->kind & REF_KIND_MASK) > REF_STORED_OCC) return -1;
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  fld_element *e = ref_element(ref);
  fld_record *f = e->field;
  const int field = f->elems[0].number;
  const int occ = ref->occurrence;
  // A suppressed grid member passes without any hook being called and without getting the mark.
  if (grid_member_val_suppressed(e)) return 0;
  const int32_t start_serial = s->serial;
  if (exe_event_hook) {
    tell_field_event(2, e, occ);  // the trace shows the occurrence
    // The hook is application-side code that may change screens, so the reference is tested before
    // it is read.
    if (!ref_alive(ref, s, start_serial)) return -1;
  }
  std::string text = read_text(ref);
  const bool continue_mode = prop_behaviour_flags() & kContinueValidation;
  // Nothing sets this before the first hook below, so a failure of the built-in checks that goes
  // through fail puts the cursor back.
  bool continued = false;
  // An occurrence already marked skips the built-in checks, but its hooks, functions and script
  // still run and see the mark in their flags.
  const bool not_valided = !(ref->elem_flags[0] & EF0_VALIDED);
  // A null value counts as no data, like an empty text: it fails a required field and otherwise
  // skips the content checks.
  const bool data = !is_null(ref, text) && !text.empty();
  if (data_widget(f) && not_valided) {
    if (!data && (ref->elem_flags[0] & EF0_REQUIRED))
      return fail(field, occ, SM_RENTRY, continued, fw::exe::field_label(e));
    if (data && (ref->elem_flags[1] & EF1_MUST_FILL) && !fills_field(ref))
      return fail(field, occ, SM_MUSTFILL, continued, fw::exe::field_label(e));
  }
  // The engine's own loops may switch the edit checks off.
  const bool edits_run = ext_edits_of(&f->ext) != nullptr && data_widget(f) && not_valided &&
                         !(exe_modal_input_word() & EXE_MODAL_NO_VALIDATION);
  bool changed = false;
  if (edits_run && data) {
    // Patterns: the keystroke filter's, then the field's own; the matcher
    // reports a mismatch itself.
    if ((ref->elem_flags[0] & EF0_FILTER) == PV_REGULAR_EXP && !pattern_matches(f, kFilterPattern, field, text, occ))
      return -1;
    if (!pattern_matches(f, kFieldPattern, field, text, occ)) return -1;
    if (edit_mask_check(ref) != 0) return fail(field, occ, SM_RX1, continued, mask_hint(f));
    // With message 0, fail just moves the cursor and returns -1; the check-digit and date tests do
    // the same.
    if (range_check(text.c_str(), field, occ) != 0) return fail(field, occ, 0, continued);
    if (ext_edit_find(&f->ext, kCheckDigit)) {
      int len = 0;
      const uint8_t *d = ext_edit_data(&f->ext, kCheckDigit, &len);
      std::string digits = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : "";
      // The edit's text holds the modulus at its start and the minimum from its fourth character:
      // "10 5" gives modulus 10 and minimum 5, while "10" is too short and gives minimum 0.
      int modulus = std::atoi(digits.c_str());
      int minimum = digits.size() > 3 ? std::atoi(digits.c_str() + 3) : 0;
      int answer = 0;
      // An installed check-digit function replaces the built-in test and gets the same five values
      // in the same order.
      if (reg_func_entry *row = reg_hook(CKDIGIT_FUNC)) {
        intptr_t block[5] = {field, reinterpret_cast<intptr_t>(text.c_str()), occ, modulus, minimum};
        answer = reg_invoke(CKDIGIT_FUNC, row, 0, block);
      } else {
        answer = sm_ckdigit(field, text.c_str(), occ, modulus, minimum);
      }
      if (answer != 0) return fail(field, occ, 0, continued);
    }
    // When a field carries both date edits, ED_SDATETIME wins.
    int date_edit = ext_edit_find(&f->ext, ED_SDATETIME) ? ED_SDATETIME
                    : ext_edit_find(&f->ext, ED_UDATETIME) ? ED_UDATETIME : 0;
    if (date_edit) {
      std::string format = edit_text(&f->ext, date_edit);
      if (rt_date_field_check(text.c_str(), field, occ, format.c_str()) != 0)
        return fail(field, occ, 0, continued);
      // A passed date check counts as a change, so the text is read again before any hook sees it.
      changed = true;
    }
    if (ext_edit_find(&f->ext, ED_TABLOOK)) {
      std::string lookup = edit_text(&f->ext, ED_TABLOOK);
      if (itsel_tablook_check(field, occ, text.c_str(), lookup.c_str(), ref->length) != 0) return -1;
    }
  }
  if (edits_run) {
    // The amount edit: stripped of its formatting and formatted again.
    const edit_amount_format *amount = edit_amount_of(ref);
    // An empty amount is left alone unless its format asks for empty values to be formatted.
    if (amount && (data || amount->format_empty)) {
      // Sized for the longer of the text and the field, plus a terminator, because the amount is
      // stripped and formatted in place.
      std::vector<char> buf(std::max<size_t>(text.size(), ref->length) + 1, '\0');
      std::memcpy(buf.data(), text.data(), text.size());
      edit_strip_amount(buf.data(), amount);
      if (!edit_amt_format_text(buf.data(), amount, ref)) return fail(field, occ, SM_AFOVRFLW, continued);
      edit_ref_store(ref, buf.data());
      changed = true;
    }
  }
  // The text as the checks and hooks left it.
  auto reread = [&]() {
    // The old reference is released before it is built again. If that fails, the text keeps its
    // former value. Pointers taken from the text before this call are no longer valid.
    edit_ref_free(ref, 0);
    if (edit_ref_of_field_occ(ref, f, occ, REF_READ)) text = read_text(ref);
  };
  if (changed) reread();
  const int32_t serial = s->serial;
  // The functions get the reason for the validation together with the marks the occurrence has at
  // this point.
  const int flags = (ref->elem_flags[0] & (K_VALIDED | K_MDT)) | reason;
  int running = 0;
  if (bridge_event_hook) {
    running = bridge_event_hook(BRIDGE_EV_FIELD_VALID, ref, reinterpret_cast<void *>(intptr_t(flags)));
    // The result is judged before the reference is tested, and the test comes before the text is
    // read again; the named function below follows the same order.
    if (!running_ok(running, continue_mode, continued)) return -1;
    if (!ref_alive(ref, s, serial)) return -1;
    reread();
  }
  std::string name = edit_text(&f->ext, ED_CPROG);
  if (!name.empty()) {
    // Results are combined by OR, so a failure cannot be hidden: an earlier 1 with a -2 gives -1,
    // which running_ok refuses.
    running |= val_run_field_func(name.c_str(), field, text.c_str(), occ, flags);
    if (!running_ok(running, continue_mode, continued)) return -1;
    // An answer 1 accepted so far does not carry on past the field's own function.
    running = 0;
    if (!ref_alive(ref, s, serial)) return -1;
    reread();
  }
  // A null name selects the default field function, which therefore runs in addition to the named
  // one.
  running |= val_run_field_func(nullptr, field, text.c_str(), occ, flags);
  if (!running_ok(running, continue_mode, continued)) return -1;
  // Looks the occurrence up by field instead of by element, so validation goes on even if the
  // function scrolled it to another element or out of view.
  fld_element *again = find_again(s, serial, f, occ);
  if (!again) return -1;
  reread();
  if (ext_edit_find(&f->ext, kValidationScript)) {
    // The field's own script module, run with the field-function arguments.
    int answer = vorl_call_hook_func(ext_edits_of(&f->ext), field, text.c_str(), occ, flags);
    scr_record *now = exe_current_screen();
    if (!now || now != s || now->serial != serial) return -1;
    // A script has no continue mode: any nonzero answer fails. An answer of 1 leaves the cursor
    // where it is, others bring it back to the field.
    if (answer) {
      if (answer != 1) sm_o_gofield(field, occ);
      return -1;
    }
    if (!find_again(s, serial, f, occ)) return -1;
  }
  // Unlike the content checks, a calculation also runs for an empty or null value.
  if (edits_run && ext_edit_find(&f->ext, ED_CALC)) {
    fld_element *at = find_again(s, serial, f, occ);
    if (!at) return -1;
    if (exe_event_hook) exe_event_hook(EXE_EV_FIELD, EXE_EV_FIELD_CALC, at, 0);
    std::string calculation = edit_text(&f->ext, ED_CALC);
    int message = calc_exec(field, occ, calculation.c_str(), 0, nullptr);
    // calc_exec answers with a message number, and 0 means that the calculation passed.
    if (message) return fail(field, occ, message, continued);
    if (!find_again(s, serial, f, occ)) return -1;
  }
  scr_record *now = exe_current_screen();
  if (!now || now != s || now->serial != serial) return -1;
  if (tm_field_hook) {
    running |= tm_field_hook(TM_FIELD_VALID, flags, field, occ, text.c_str());
    if (!running_ok(running, continue_mode, continued)) return -1;
    now = exe_current_screen();
    if (!now || now != s || now->serial != serial) return -1;
  }
  // A fresh reference, since the steps above may have changed the value or its flags after the
  // last read. The mark has to be committed before the reference is freed.
  edit_item_ref fresh;
  if (find_again(s, serial, f, occ) && edit_ref_of_field_occ(&fresh, f, occ, REF_READ)) {
    fresh.elem_flags[0] |= EF0_VALIDED;
    edit_ref_commit(&fresh, 0);
    edit_ref_free(&fresh, 0);
  }
  return running;
}

// Field numbers start at 1, so number n is entry n - 1 of the table. Occurrence 0 stands for the
// one the element shows now. A bad number or a reference that cannot be built gives -1.
int val_fld_occ(int field, int occurrence, int reason) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems) || occurrence < 0) return -1;
  fld_element *e = s->elem_table[field - 1];
  int occ = occurrence ? occurrence : edit_elem_occurrence(e);
  // An occurrence protected from validation passes without being looked at.
  if (occurrence_protection(field, occ) & PROT_VALID) return 0;
  edit_item_ref ref;
  if (!edit_ref_of_field_occ(&ref, e->field, occ, REF_READ)) return -1;
  int r = val_field_validate(&ref, reason);
  edit_ref_free(&ref, 0);
  return r;
}

// Without a screen or a current field there is nothing to fail, so the answer is 0.
int val_validate_current(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  fld_record *f = s->cur_elem->field;
  int occ = edit_elem_occurrence(s->cur_elem);
  // Field, occurrence and serial are saved first, because validation may move the cursor or
  // replace the screen.
  int32_t serial = s->serial;
  int r = val_fld_occ(s->cur_elem->number, occ, reason);
  // If the field is gone, its result no longer applies and the caller gets 1 instead.
  if (!find_again(s, serial, f, occ)) return 1;
  // The field's grid is validated once the field is.
  if (r == 0 && grid_validate(s->cur_elem, reason) < 0) return -1;
  return r;
}

// ---- the sm_fval family ----

int sm_o_fval(int field, int occurrence) {
  // The family answers -2 when there is no such field, -1 when validation fails and 0 when it
  // passes. A 1 accepted in continue mode also ends up as 0, since only negative results are
  // tested.
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems) || occurrence < 0) return -2;
  fld_record *f = s->elem_table[field - 1]->field;
  // A tab card is validated through its card, and that result is returned unchanged.
  if (f->widget_type == WT_TAB_CARD) return validate_card_of(f, K_USER);
  if (val_fld_occ(field, occurrence, K_USER) < 0) return -1;
  return grid_validate_field(field, K_USER) < 0 ? -1 : 0;
}

int sm_fval(int field) { return sm_o_fval(field, 0); }

int sm_n_fval(const char *name) {
  if (!name) return -2;
  std::string base(name);
  int sub = 0;
  // Splits off an element number: "amt[3]" becomes name "amt" and element 3. A bracket holding 0
  // or no number is treated as the plain name.
  if (size_t open = base.find('['); open != std::string::npos) {
    sub = std::atoi(base.c_str() + open + 1);
    base.resize(open);
  }
  int n = sm_n_fldno(base.c_str());
  if (n <= 0) return -2;
  return sub ? sm_e_fval(base.c_str(), sub) : sm_o_fval(n, 0);
}

int sm_e_fval(const char *name, int element) {
  int n = name ? sm_e_fldno(name, element) : -1;
  // The element already selects a field number of its own, so the occurrence stays 0; sm_i_fval
  // keeps the field and passes the occurrence on.
  return n > 0 ? sm_o_fval(n, 0) : -2;
}

int sm_i_fval(const char *name, int occurrence) {
  int n = name ? sm_n_fldno(name) : -1;
  return n > 0 ? sm_o_fval(n, occurrence) : -2;
}

// ---- integer values ----

namespace {
// The digit rule of the integer values: all digits in order, negative when a
// "-" occurs anywhere, kept within int.
int int_of_text(const char *buffer) {
  // Characters other than digits and "-" are skipped, the decimal point too: "1,234.50-" gives
  // -123450.
  long value = 0;
  bool negative = false;
  for (const char *p = buffer; *p; ++p) {
    if (*p >= '0' && *p <= '9') value = value * 10 + (*p - '0');
    else if (*p == '-') negative = true;
    // Keep the value within int; digits beyond that are dropped.
    if (value > 0x7FFFFFFFL) value = 0x7FFFFFFFL;
  }
  return static_cast<int>(negative ? -value : value);
}
}  // namespace

int sm_o_intval(int field, int occurrence) {
  char buffer[256];
  // A field that cannot be read gives 0, which callers cannot tell from a stored zero; the name
  // lookups below do the same for unknown names.
  if (sm_o_getfield(buffer, field, occurrence) < 0) return 0;
  return int_of_text(buffer);
}

int edit_obj_intval(int space, int id, int occurrence) {
  char *text = edit_objid_text(space, id, occurrence);
  return text ? int_of_text(text) : 0;
}

int sm_intval(int field) { return sm_o_intval(field, 0); }
int sm_n_intval(const char *name) {
  int n = name ? sm_n_fldno(name) : -1;
  return n > 0 ? sm_o_intval(n, 0) : 0;
}
int sm_e_intval(const char *name, int element) {
  int n = name ? sm_e_fldno(name, element) : -1;
  return n > 0 ? sm_o_intval(n, 0) : 0;
}
int sm_i_intval(const char *name, int occurrence) {
  int n = name ? sm_n_fldno(name) : -1;
  return n > 0 ? sm_o_intval(n, occurrence) : 0;
}

}  // extern "C"

namespace fw::exe {

// Finds the element that shows the occurrence now, to be used after any call that may have changed
// the screen. Null means that the screen is no longer the same or the field is not on it.
fld_element *find_again(scr_record *screen, int32_t serial, fld_record *f, int occurrence) {
  scr_record *s = exe_current_screen();
  if (!s || s != screen || s->serial != serial) return nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e->field == f && edit_elem_occurrence(e) == occurrence) return e;
  }
  // The occurrence is not in view but its field is still on the screen: the field's first element
  // is returned, which then shows a different occurrence.
  for (uint32_t i = 0; i < s->n_elems; ++i)
    if (s->elem_table[i]->field == f) return &f->elems[0];
  return nullptr;
}

}  // namespace fw::exe
