// The driver's default key tables, the rules that turn a key-down into input
// codes, and the periods of the one timer behind the engine's timed waits.
#include <cstring>

#include "executive/executive.h"
#include "executive/keys.h"
#include "foundation/registers.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_frame.h"
#include "pi/access/window_stack.h"
#include "pi/pi_ops.h"
#include "screen/objects.h"

namespace {

constexpr int pf(int n) { return ((0x60 + n) << 8) | 1; }
constexpr int spf(int n) { return ((0x40 + n) << 8) | 1; }

struct KeyRow {
  int input;  // a character, or (modifiers << 16) | (virtual key << 8)
  const char *label;
  int key;
};

// Logical keys by the core's names.
enum {
  CLAPP = 0x102, EXIT = 0x103, XMIT = 0x104, HELP = 0x105, FHLP = 0x106, BKSP = 0x108,
  TAB = 0x109, NL = 0x10A, BACK = 0x10B, NCARD = 0x10D, DELE = 0x10E, INS = 0x10F, LP = 0x110,
  FERA = 0x111, CLR = 0x112, SPGU = 0x113, SPGD = 0x114, PCARD = 0x115, LSHF = 0x116,
  RSHF = 0x117, LARR = 0x118, RARR = 0x119, DARR = 0x11A, UARR = 0x11B, LWRD = 0x11C,
  RWRD = 0x11D, REFR = 0x11E, EMOH = 0x11F, INSL = 0x120, DELL = 0x121, ZOOM = 0x122,
  SFTS = 0x123, MTGL = 0x124, DBUG = 0x129, WTAB = 0x12B, WNL = 0x12C, BOLN = 0x12E,
  EOLN = 0x12F, BOFD = 0x133, EOFD = 0x134, ADDM = 0x135, EXT = 0x136, EXTD = 0x137,
  EXTU = 0x138, EXTL = 0x139, EXTR = 0x13A, EXTWL = 0x13B, EXTWR = 0x13C, EXTLB = 0x13D,
  EXTLE = 0x13E, EXTPU = 0x13F, EXTPD = 0x140, EXTFB = 0x141, EXTFE = 0x142, SLWRD = 0x143,
  SLALL = 0x144,
};

constexpr KeyRow kDefaultKeys[] = {
    {0x50500, "Alt F4", CLAPP}, {0x1B, "Esc", EXIT},
    {0x05, "Ctrl E", EXIT}, {0x14, "Ctrl T", XMIT},
    {0x17000, "F1", HELP}, {0x57000, "Ctrl F1", FHLP},
    {0x08, "Ctrl H", BKSP}, {0x09, "Tab", TAB},
    {0x0D, "Enter", NL}, {0x30900, "Shift Tab", BACK},
    {0x12E00, "Del", DELE}, {0x12D00, "Ins", INS},
    {0x10, "Ctrl P", LP}, {0x52E00, "Ctrl Del", FERA},
    {0x52200, "Ctrl PgDn", CLR}, {0x12200, "PgDn", SPGU},
    {0x12100, "PgUp", SPGD}, {0xD2700, "ShAlt RtArrow", LSHF},
    {0xD2500, "ShAlt LfArrow", RSHF}, {0x12500, "LfArrow", LARR},
    {0x12700, "RtArrow", RARR}, {0x12600, "UpArrow", UARR},
    {0x12800, "DnArrow", DARR}, {0x52500, "Ctrl LfArrow", LWRD},
    {0x52700, "Ctrl RtArrow", RWRD}, {0x52100, "Ctrl PgUP", REFR},
    {0x0C, "Ctrl L", EMOH}, {0x72D00, "ShCtrl Ins", INSL},
    {0x72E00, "ShCtrl Del", DELL}, {0x1A, "Ctrl Z", ZOOM},
    {0x13, "Ctrl S", SFTS}, {0x74D00, "ShCtrl M", MTGL},
    {0x07, "Ctrl G", DBUG}, {0x12400, "Home", BOLN},
    {0x12300, "End", EOLN}, {0x52400, "Ctrl Home", BOFD},
    {0x52300, "Ctrl End", EOFD}, {0x50900, "Ctrl Tab", NCARD},
    {0x70900, "ShCtrl Tab", PCARD}, {0x37700, "ShF8", ADDM},
    {0x52000, "Ctrl Space", EXT}, {0x32600, "Shift UpArrow", EXTU},
    {0x32800, "Shift DnArrow", EXTD}, {0x32500, "Shift LfArrow", EXTL},
    {0x32700, "Shift RtArrow", EXTR}, {0x72500, "ShCtrl LfArrow", EXTWL},
    {0x72700, "ShCtrl RtArrow", EXTWR}, {0x32400, "Shift Home", EXTLB},
    {0x32300, "Shift End", EXTLE}, {0x32100, "Shift PgUp", EXTPU},
    {0x32200, "Shift PgDn", EXTPD}, {0x72400, "ShCtrl Home", EXTFB},
    {0x72300, "ShCtrl End", EXTFE}, {0x17, "Ctrl W", SLWRD},
    {0x01, "Ctrl A", SLALL},
    {0x17100, "F2", pf(2)}, {0x17200, "F3", pf(3)}, {0x17300, "F4", pf(4)},
    {0x17400, "F5", pf(5)}, {0x17500, "F6", pf(6)}, {0x17600, "F7", pf(7)},
    {0x17700, "F8", pf(8)}, {0x17800, "F9", pf(9)}, {0x17900, "F10", pf(10)},
    {0x17A00, "F11", pf(11)}, {0x17B00, "F12", pf(12)},
    {0x37000, "ShF1", spf(1)}, {0x37100, "ShF2", spf(2)}, {0x37200, "ShF3", spf(3)},
    {0x37300, "ShF4", spf(4)}, {0x37400, "ShF5", spf(5)}, {0x37500, "ShF6", spf(6)},
    {0x37600, "ShF7", spf(7)}, {0x37800, "ShF9", spf(9)}, {0x37900, "ShF10", spf(10)},
    {0x37A00, "ShF11", spf(11)}, {0x37B00, "ShF12", spf(12)},
};
static_assert(sizeof kDefaultKeys / sizeof kDefaultKeys[0] == 77);

constexpr KeyRow kSecondKeys[] = {
    {0x09, "Tab", WTAB}, {0x0D, "Enter", WNL}, {0x30900, "Shift Tab", TAB}, {0x0A, "Ctrl Enter", NL}};

// The rows as the presentation layer reads them: the input code's bytes
// (low first, so a virtual key reads 0, key, modifiers as it is queued).
template <size_t N>
struct Table {
  pi_key_row rows[N];
  explicit Table(const KeyRow (&from)[N]) {
    std::memset(rows, 0, sizeof rows);
    for (size_t i = 0; i < N; ++i) {
      for (int b = 0; b < 3; ++b) rows[i].input[b] = static_cast<unsigned char>(from[i].input >> (8 * b));
      rows[i].key = from[i].key;
    }
  }
};

enum { VK_BACK_ = 0x08, VK_TAB_ = 0x09, VK_RETURN_ = 0x0D, VK_SHIFT_ = 0x10, VK_CONTROL_ = 0x11,
       VK_MENU_ = 0x12, VK_CAPITAL_ = 0x14, VK_ESCAPE_ = 0x1B, VK_SPACE_ = 0x20, VK_DELETE_ = 0x2E,
       VK_NUMLOCK_ = 0x90, VK_SCROLL_ = 0x91 };

}  // namespace

extern "C" {

int mw_key_tables(int op, void *data) {
  // Rebuilt on each request: the presentation layer sorts the rows it gets.
  static Table<77> main_table(kDefaultKeys);
  static Table<4> second_table(kSecondKeys);
  auto *out = static_cast<pi_key_table_data *>(data);
  if (op == PI_OP_KEY_TABLE) {
    main_table = Table<77>(kDefaultKeys);
    if (out) out->rows = main_table.rows;
    return 77;
  }
  if (op == PI_OP_KEY_TABLE2) {
    second_table = Table<4>(kSecondKeys);
    if (out) out->rows = second_table.rows;
    return 4;
  }
  return 0;
}

int mw_vk_codes(int vk, int modifiers, int codes[3]) {
  const bool shift = modifiers & 2, ctrl = modifiers & 4, alt = modifiers & 8;
  bool queue;
  if (vk == VK_CAPITAL_ || vk == VK_NUMLOCK_ || vk == VK_SCROLL_) queue = false;
  else if (vk == VK_SHIFT_ || vk == VK_CONTROL_ || vk == VK_MENU_) queue = false;
  else if (vk == VK_SPACE_) queue = modifiers != 0 && modifiers != 2;
  else if (vk == VK_DELETE_ && modifiers == 0) queue = true;
  else if (vk == VK_TAB_ || vk == VK_ESCAPE_ || vk == VK_DELETE_) queue = modifiers != 0;
  else if (vk >= 0x80) queue = false;
  else if (vk == VK_BACK_ || vk == VK_RETURN_ || (vk >= 0x30 && vk <= 0x6F))
    queue = (alt && !ctrl) || (shift && ctrl);
  else queue = vk < 0x30 || (vk >= 0x70 && vk <= 0x7F);
  if (!queue) return 0;
  codes[0] = 0;
  codes[1] = vk;
  codes[2] = modifiers | 1;
  return 3;
}

int mw_alt_letter(int c, int (*mnemonic)(int c)) {
  if (c < 0x20 || c > 256) return 0;
  if (mnemonic) {
    int entry = mnemonic(c);
    if (entry == 0 && c >= 'A' && c <= 'Z') entry = mnemonic(c + ('a' - 'A'));
    if (entry == 1) return 0;
  }
  return ((c & 0x5F) << 8) | 3;
}

int mw_timer_first_period(long long total_ms, long long *remainder) {
  const long long max = fw::mswin::state().timer_period_ms;
  if (total_ms <= max) {
    *remainder = 0;
    return static_cast<int>(total_ms);
  }
  *remainder = total_ms;
  return static_cast<int>(max);
}

int mw_timer_next_period(long long *remainder) {
  const long long max = fw::mswin::state().timer_period_ms;
  if (*remainder == 0) return 0;
  *remainder -= max;
  if (*remainder < max) {
    const int next = static_cast<int>(*remainder > 0 ? *remainder : 0);
    *remainder = 0;
    return next;
  }
  return static_cast<int>(max);
}

int mw_menu_timeout_due(int timeout_seconds, uint32_t last_activity, uint32_t now) {
  if (timeout_seconds < 0) return 0;
  return static_cast<uint32_t>(now - last_activity) >= static_cast<uint64_t>(timeout_seconds) * 1000u ? 1 : 0;
}

int mw_menu_activity(unsigned message) {
  // The menu loop's idle notice and timer ticks come without the user doing
  // anything: counting them would keep an open menu alive for ever.
  constexpr unsigned kTimer = 0x0113, kEnterIdle = 0x0121;
  return message == kTimer || message == kEnterIdle ? 0 : 1;
}

int mw_accelerators_skipped(int design_mode, const char *name, int (*executive)(int op, void *screen)) {
  if (design_mode) return 1;
  if (!executive) return 0;
  // The core's own editors take their keys before any accelerator.
  if (!name || !*name || std::strcmp(name, "rwedit") == 0) return 1;
  return std::strcmp(name, "mbe") == 0 && executive(18, nullptr) != 0 ? 1 : 0;
}

int mw_accelerators_skipped_now(void) {
  scr_record *screen = pi_current_screen();
  const int design = screen && pi_screen_design_mode(screen) ? 1 : 0;
  return mw_accelerators_skipped(design, screen ? screen->name : nullptr, exe_open_hook(EXE_HOOK_EXECUTIVE));
}

int mw_syskey_action(int vk, int alt_held, int c, int (*mnemonic)(int c), int *alt_key) {
  if ((vk >= 0x30 && vk <= 0x5F) || (vk >= 0x6A && vk <= 0x6F)) {
    *alt_key = mw_alt_letter(c, mnemonic);
    // A menu-bar mnemonic goes on as a system character that opens the bar.
    return *alt_key ? MW_SYS_QUEUE_ALT : MW_SYS_TO_WINDOWS;
  }
  if (alt_held && vk == 0x20) return MW_SYS_KEY_MENU;
  // The frame closes itself; the close reaches the engine from there.
  if (alt_held && vk == 0x73) return MW_SYS_CLOSE_FRAME;
  if (vk == 0x79) return MW_SYS_AS_KEYDOWN;
  return MW_SYS_TRANSLATE;
}

int mw_mdi_ctrl_tab_filter(int shift) {
  // In the editing environment the MDI client switches windows.
  if (core_editor_flag) return 0;
  // The engine keeps the key when it translates it or returns it to the
  // application.
  const int key = shift ? PCARD : NCARD;
  const int translated = key_translated(key);
  if ((translated != 0 && translated != key) || (key_routing(key) & KEY_RETURN)) return 1;
  // Sibling windows take turns through the MDI client: the top window is
  // joined to the one below it (the sibling flag) and not marked 0x20000000.
  scr_record *top = pi_window_stack_top();
  if (top && !(top->sflags & 0x20000000u) && pi_window_below(top) && (top->sflags & SF_SIBLING)) return 0;
  return 1;
}

}  // extern "C"
