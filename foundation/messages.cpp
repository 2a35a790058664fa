// Message catalog: loaded sets, the override tree, lookup, the on-demand text
// cache and the values derived from a few messages.
#include "foundation/messages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/foundation_state.h"
#include "foundation/memory.h"

using fw::foundation::kCacheSlots;
using fw::foundation::CacheSlot;

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace fw::messages {

namespace {

// Siblings are handled by the loop and children by recursion, so the depth stays at the four
// levels of the tree however many overrides there are.
void free_tree(msg_override *n) {
  while (n) {
    msg_override *next = n->sibling;
    free_tree(n->child);
    sm_ffree(n->text);
    sm_ffree(n);
    n = next;
  }
}

// The leaf of `number` in the override tree; with `create` missing nodes are
// made (null when out of memory).
msg_override *tree_leaf(int number, bool create) {
  msg_override **link = &fdn().messages.overrides;
  // Each level drops one hexadecimal digit less: 32769 passes through the prefixes 8, 128 and 2048
  // and ends at the leaf 32769.
  for (int divisor = 4096;; divisor /= 16) {
    int prefix = number / divisor;
    msg_override *n = *link;
    while (n && n->prefix != prefix) n = n->sibling;
    if (!n) {
      if (!create) return nullptr;
      n = static_cast<msg_override *>(mem_zalloc(sizeof(msg_override)));
      // Nodes made on upper levels stay in the tree. They hold no text, so lookups are not
      // affected.
      if (!n) return nullptr;
      n->prefix = prefix;
      // link still points at the head of this level's list, so the new node goes in front.
      n->sibling = *link;
      *link = n;
    }
    if (divisor == 1) return n;
    link = &n->child;
  }
}

// The C library's decimal point, computed once.
int c_decimal_point() {
  static int point = 0;
  if (!point) {
    char b[32];
    // "%f" of 1.0 gives "1.000000" or "1,000000", so the point is the second character.
    std::snprintf(b, sizeof b, "%f", 1.0);
    point = static_cast<unsigned char>(b[1]);
  }
  return point;
}

// Stores the first letter as given, then its upper case form: "yes" gives "yY".
void derive_letters(char *out, const char *text, char fallback) {
  char c = (text && *text) ? *text : fallback;
  out[0] = c;
  out[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out[2] = '\0';
}

void refresh_derived(int number) {
  switch (number) {
    case SM_ERROR: {
      sm_ffree(fdn().messages.error_prefix);
      // A copy is needed because sm_msg_get may return its shared buffer or a cached text, both of
      // which can change later.
      fdn().messages.error_prefix = sm_strdup(sm_msg_get(SM_ERROR));
      break;
    }
    case SM_YES: derive_letters(fdn().messages.yes, sm_msgfind(SM_YES), 'y'); break;
    case SM_NO: derive_letters(fdn().messages.no, sm_msgfind(SM_NO), 'n'); break;
    case SM_NULLEDIT:
    case SM_RP_NULL: {
      // Both messages go into one string: a 'y' or 'n' flag, then the null edit text. "yes" and
      // "NULL" give "yNULL".
      const char *text = sm_msgfind(SM_NULLEDIT);
      const char *rp = sm_msgfind(SM_RP_NULL);
      size_t n = text ? std::strlen(text) : 0;
      auto *p = static_cast<char *>(sm_fmalloc(n + 2));
      if (p) {
        p[0] = (rp && rp[0] == 'y') ? 'y' : 'n';
        if (n) std::memcpy(p + 1, text, n);
        p[n + 1] = '\0';
      }
      sm_ffree(fdn().messages.null_edit);
      // Without memory this becomes null, and msg_null_edit tries again on its next call.
      fdn().messages.null_edit = p;
      break;
    }
    case SM_DECIMAL: {
      const char *t = sm_msgfind(SM_DECIMAL);
      fdn().messages.decimal = (t && *t) ? static_cast<unsigned char>(*t) : c_decimal_point();
      break;
    }
    default: break;
  }
}

bool is_derived(int number) {
  return number == SM_ERROR || number == SM_YES || number == SM_NO || number == SM_NULLEDIT ||
         number == SM_RP_NULL || number == SM_DECIMAL;
}

}  // namespace

msg_set **set_list() { return &fdn().messages.sets; }

msg_set *find_set(int set) {
  for (msg_set *s = fdn().messages.sets; s; s = s->next)
    if (s->base == static_cast<uint16_t>(set * 4096)) return s;
  return nullptr;
}

void refresh_derived_all() {
  // SM_RP_NULL is left out because refreshing SM_NULLEDIT reads both.
  for (int n : {SM_ERROR, SM_YES, SM_NO, SM_NULLEDIT, SM_DECIMAL}) refresh_derived(n);
}

void cache_forget_set(int set) {
  for (auto &slot : fdn().messages.cache) {
    if (slot.key && slot.set == set) {
      sm_ffree(slot.text);
      slot = CacheSlot{};
    }
  }
}

// Keys are index + 1, so a cleared slot with key 0 cannot be mistaken for message 0.
const char *cache_find(int set, int index) {
  for (auto &slot : fdn().messages.cache)
    if (slot.key == index + 1 && slot.set == set) return slot.text;
  return nullptr;
}

const char *cache_store(int set, int index, char *text) {
  // Slots are reused in turn, counting down and wrapping from 0 to the last, regardless of how
  // recently a text was used. The text pushed out is freed, which ends the life of pointers
  // returned for it.
  CacheSlot &slot = fdn().messages.cache[fdn().messages.cache_next];
  fdn().messages.cache_next = fdn().messages.cache_next == 0 ? kCacheSlots - 1 : fdn().messages.cache_next - 1;
  sm_ffree(slot.text);
  slot.text = text;
  slot.set = set;
  slot.key = index + 1;
  return text;
}

// Sets go through sm_msg_del so that their streams are closed. The final assignment clears the
// pointers freed here.
void reset() {
  while (fdn().messages.sets) sm_msg_del(fdn().messages.sets->base / 4096);
  free_tree(fdn().messages.overrides);
  for (auto &slot : fdn().messages.cache) sm_ffree(slot.text);
  sm_ffree(fdn().messages.error_prefix);
  sm_ffree(fdn().messages.null_edit);
  fdn().messages = {};
}

}  // namespace fw::messages


extern "C" {

const char *sm_msgfind(int number) {
  if (number < 0) return nullptr;
  if (msg_override *leaf = fw::messages::tree_leaf(number, false)) {
    // A leaf without text is an override taken back with sm_msg_set(number, nullptr), so the
    // lookup goes on to the loaded sets.
    if (leaf->number == number && leaf->text) return leaf->text;
  }
  msg_set *s = fdn().messages.sets;
  while (s && s->base > static_cast<unsigned>(number)) s = s->next;
  if (!s) return nullptr;
  // 32769 with set 8 loaded gives index 1. If set 8 is missing, a lower set is found and the index
  // is at least 4097, which the count check below then has to refuse.
  int index = number - s->base;
  if (index >= s->count) return nullptr;
  if (!s->on_disk) return s->index[index];
  return fw::messages::read_on_disk(s, index);
}

// The result is never null. A missing or empty text gives set and index, such as "<8-1>" for
// 32769, in one buffer that the next such call overwrites.
const char *sm_msg_get(int number) {
  const char *t = sm_msgfind(number);
  if (t && *t) return t;
  unsigned n = static_cast<unsigned>(number);
  std::snprintf(fdn().messages.unknown, sizeof fdn().messages.unknown, "<%u-%u>", n / 4096, n % 4096);
  return fdn().messages.unknown;
}

int sm_msg_hastype(int set) { return fw::messages::find_set(set) ? 1 : 0; }

int sm_msg_del(int set) {
  msg_set **link = &fdn().messages.sets;
  while (*link && (*link)->base != static_cast<uint16_t>(set * 4096)) link = &(*link)->next;
  msg_set *s = *link;
  if (!s) return -1;
  *link = s->next;
  fw::messages::release_set_storage(s, nullptr);
  sm_ffree(s);
  return 0;
}

// The copy is made before the old text is freed, so text may be the current override itself, and
// running out of memory leaves that override in place.
int sm_msg_set(int number, const char *text) {
  char *copy = nullptr;
  if (text) {
    copy = sm_strdup(text);
    if (!copy) return -2;
  }
  msg_override *leaf = fw::messages::tree_leaf(number, true);
  if (!leaf) {
    sm_ffree(copy);
    return -2;
  }
  sm_ffree(leaf->text);
  leaf->number = number;
  leaf->text = copy;
  if (fw::messages::is_derived(number)) fw::messages::refresh_derived(number);
  return 0;
}

char *msg_yes_letters(void) { return fdn().messages.yes; }
char *msg_no_letters(void) { return fdn().messages.no; }
void msg_set_decimal_point(int c) { fdn().messages.decimal = c; }
int msg_decimal_point(void) {
  // Zero means not yet known, so the value is worked out on first use.
  if (!fdn().messages.decimal) fw::messages::refresh_derived(SM_DECIMAL);
  return fdn().messages.decimal;
}
const char *msg_null_edit(void) {
  if (!fdn().messages.null_edit) fw::messages::refresh_derived(SM_NULLEDIT);
  return fdn().messages.null_edit ? fdn().messages.null_edit : "n";
}
const char *msg_error_prefix(void) { return fdn().messages.error_prefix; }

// Compares the conversions in text, in order, with the letters in kinds. "%-5s %d" matches "sd",
// while "%d %s" does not; "%%" takes no argument and is skipped.
int msg_format_check(const char *text, const char *kinds) {
  if (!text || !kinds) return 0;
  const char *want = kinds;
  for (const char *p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // Flags, width and precision, but never a width taken from the arguments.
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
      ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    bool is_long = false;
    if (*p == 'l') {
      is_long = true;
      ++p;
    }
    char kind;
    switch (*p) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': kind = 'd'; break;
      case 's': kind = 's'; break;
      case 'f': case 'e': case 'E': case 'g': case 'G': kind = 'f'; break;
      case 'c': kind = 'c'; break;
      default: return 0;  // "*", "%n", a lone "%" and the rest
    }
    if (is_long && kind != 'd' && kind != 'f') return 0;
    if (is_long && kind == 'd') return 0;  // callers pass int
    // When kinds is used up, want points at its terminator, which equals no kind, so a surplus
    // conversion is refused here.
    if (*want != kind) return 0;
    ++want;
  }
  // Unused kinds also fail, so the text must take exactly the arguments the caller will pass.
  return *want == '\0' ? 1 : 0;
}

// Falls back when the text is missing, empty or does not fit the arguments, so a changed catalog
// cannot make a caller's formatting read arguments of the wrong type.
const char *msg_format(int number, const char *kinds, const char *fallback) {
  const char *t = sm_msgfind(number);
  return (t && *t && msg_format_check(t, kinds)) ? t : fallback;
}

}
