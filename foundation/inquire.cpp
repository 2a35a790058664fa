// Global settings and inquiry codes.
#include "foundation/inquire.h"

#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/setup.h"

using fw::foundation::kIntSettings;

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

// Answers and changes the library's global settings by numeric code. Integer codes below
// kIntSettings index an array in the foundation state, string codes below VIDEO_STRINGS go to the
// video strings, and higher codes pick a state field, a message setting or a hook. Both setters
// ask the matching inquiry function for the old value before they write. Integer and string codes
// are numbered separately, so 16386 means one thing to sm_inquire and another to sm_pinquire.
struct inq_layer_hooks inq_hooks = {};

namespace {

// Longest terminal type kept; the buffer behind rt_term_type must hold one byte more for the NUL.
constexpr int kTermMax = 29;
constexpr int kEditFirst = 768, kEditLast = 827;

int screen_code(int code) { return inq_hooks.screen_code ? inq_hooks.screen_code(code) : -1; }

bool is_key_mode(int code) { return code == I_INSMODE || code == I_ADDMODE; }

// Copies an answer into the next scratch buffer, as most string codes do.
const char *scratch_copy(const char *text) {
  if (!text) return nullptr;
  char *b = rt_scratch_buffer();
  // strncpy writes no NUL when the text has 255 bytes or more, so the last byte is set by hand and
  // longer answers are cut.
  std::strncpy(b, text, 255);
  b[255] = '\0';
  return b;
}

bool is_screen_code(int code) {
  return code >= 512 && code <= 515 ? true : (code >= kEditFirst && code <= kEditLast);
}

}  // namespace

extern "C" {

struct inq_state *inq_display_state(void) { return &fdn().inquire.state; }

int sm_inquire(int code) {
  // The hook is asked first because both modes also have a slot in the settings array, which
  // counts only while the hook is empty.
  if (is_key_mode(code) && inq_hooks.key_mode) return inq_hooks.key_mode(code);
  if (code >= 0 && code < kIntSettings) return fdn().inquire.settings[code];
  const struct inq_state &s = fdn().inquire.state;
  switch (code) {
    case I_NLINES: return s.nlines;
    case I_NCOLMS: return s.ncolms;
    case I_MXLINES: return s.mxlines;
    case I_MXCOLMS: return s.mxcolms;
    case I_INHELP: return s.inhelp;
    case I_INERROR: return s.inerror;
    case I_INZOOM: return s.inzoom ? 1 : 0;
    case I_BSNESS: return rt_started ? 1 : 0;
    case I_NUMFLDS:
    case I_FLDNO: return screen_code(code);
    default: break;
  }
  if (code >= SC_VFLINE && code <= SC_ECOLM) return screen_code(code);
  return -1;
}

int sm_iset(int code, int value) {
  if (code < 0 || code >= kIntSettings) return -1;
  int old = sm_inquire(code);
  if (is_key_mode(code)) {
    // These modes belong to the key reader and only toggle there (its insert
    // toggle also tells the cursor hook); a value that differs in more than
    // bit 0 is ignored.
    if ((old ^ value) != 1) return old;
    if (inq_hooks.key_mode_toggle)
      inq_hooks.key_mode_toggle(code);
    else
      fdn().inquire.settings[code] = old ^ 1;
    return old;
  }
  fdn().inquire.settings[code] = value;
  return old;
}

const char *sm_pinquire(int code) {
  if (code >= 0 && code < VIDEO_STRINGS) return video_string(code);
  switch (code) {
    case P_YES: return msg_yes_letters();
    case P_NO: return msg_no_letters();
    case P_DECIMAL: {
      // This two-byte string lives on the stack, so it has to be copied out before the block ends.
      char b[2] = {static_cast<char>(msg_decimal_point()), 0};
      return scratch_copy(b);
    }
    case P_TERM: return scratch_copy(rt_term_type());
    case 16386: return "QV";  // the record-file magic
    case P_DICNAME: return scratch_copy(cfg_option_value(SO_LDBLIBNAME));
    case P_VERNO: return scratch_copy(cfg_release());
    default: break;
  }
  if (code == 514) return inq_hooks.status_text ? inq_hooks.status_text() : nullptr;
  if (code == 515)
    return inq_hooks.status_attrs ? reinterpret_cast<const char *>(inq_hooks.status_attrs()) : nullptr;
  // 514 and 515 were answered above, which leaves 512, 513 and 768 to 827 for this hook.
  if (is_screen_code(code)) return inq_hooks.screen_string ? inq_hooks.screen_string(code) : nullptr;
  return nullptr;
}

const char *sm_pset(int code, const char *value) {
  // For the terminal type and the decimal point this is a scratch copy, so it still shows the old
  // value once the setting is overwritten.
  const char *before = sm_pinquire(code);
  if (code >= 0 && code < VIDEO_STRINGS) {
    video_set_string(code, value);
    return before;
  }
  switch (code) {
    case P_YES:
    case P_NO: {
      char *letters = code == P_YES ? msg_yes_letters() : msg_no_letters();
      if (value) {
        // At most three bytes are taken, and none is read past the NUL: "y" stores y, 0, 0 and
        // "yY" stores y, Y, 0.
        letters[0] = value[0];
        letters[1] = value[0] ? value[1] : '\0';
        letters[2] = (value[0] && value[1]) ? value[2] : '\0';
      }
      break;
    }
    case P_DECIMAL:
      if (value && *value) msg_set_decimal_point(static_cast<unsigned char>(*value));
      break;
    case P_TERM: {
      char *term = rt_term_type();
      std::strncpy(term, value ? value : "", kTermMax);
      term[kTermMax] = '\0';
      break;
    }
    case 514:
      if (inq_hooks.status_set_text) inq_hooks.status_set_text(value);
      break;
    case 515:
      if (inq_hooks.status_set_attrs) inq_hooks.status_set_attrs(value);
      break;
    default:
      // Codes that match nothing here, P_DICNAME and P_VERNO among them, change nothing and just
      // return the current value.
      if ((code == 512 || code == 513 || (code >= kEditFirst && code <= kEditLast)) && inq_hooks.screen_set)
        inq_hooks.screen_set(code, value);
      break;
  }
  return before;
}

}

namespace fw::inquire {
void reset() { fdn().inquire = {}; }
}  // namespace fw::inquire
