// Colon expansion.
//
// The scan runs backward from the end (or the given start), so that values
// put into the text are not scanned again; only a :* reference has its value
// expanded in turn. The first failing reference ends the expansion and the
// input stays untouched.
#include "executive/colon_expansion.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "executive/bundles_internal.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/calc.h"

namespace {

constexpr size_t kMaxTotal = 0x0FFFFFFF;
constexpr int kNoLength = 255;  // cap of an occurrence without a substring length

edit_colon_hook_fn g_hook = edit_colon_render_literal;

struct Failure {
  int message;
  size_t offset;  // into the working text
};

bool not_a_reference(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '`' || c == '{';
}

// An occurrence's text cut by the reference's substring. A start without a
// length (or a length of 0) takes the rest of the value, capped at 255.
std::string cut(const char *text, int n, const edit_item_ref &ref) {
  std::string v(text, size_t(n));
  if (ref.sub_start > 1) v = size_t(ref.sub_start - 1) < v.size() ? v.substr(size_t(ref.sub_start - 1)) : "";
  size_t cap = ref.sub_length > 0 ? size_t(ref.sub_length) : kNoLength;
  if (v.size() > cap) v.resize(cap);
  return v;
}

bool behaviour_null_fields() {
  return sm_prop_get_int(PR_APPLICATION, PR_KOV5_NULL_FLD_COLON_EXP) == 1;
}

// The value of a resolved reference: one occurrence when one was named,
// else every occurrence in use joined by single blanks.
int read_value(edit_item_ref &ref, const calc_ref &rec, std::string &value) {
  char buf[260];
  if (rec.sub_flags & (CALC_SUB_GIVEN | CALC_SUB_ELEMENT) || rec.prop_item) {
    value = cut(buf, edit_ref_read(buf, &ref), ref);
    return 0;
  }
  const bool array_field = (ref.kind & REF_KIND_MASK) <= REF_STORED_OCC;
  // A word-wrapped array is one text, read from its first character.
  if (array_field && (ref.elem_flags[1] & 0x40)) {
    const int length = edit_ww_ref_length(&ref);
    if (length >= 0) {
      std::string text(size_t(length) + 1, '\0');
      const int n = edit_ww_ref_read(&ref, text.data(), length + 1, 0);
      value.assign(text.data(), size_t(n > 0 ? n : 0));
      return 0;
    }
  }
  int last = array_field && behaviour_null_fields() ? fw::bundles::ref_max_occurs(&ref)
                                                    : fw::bundles::ref_in_use(&ref);
  if (last <= 1) {
    // A single item reads as it stands (a field outside an array is never
    // "not in use" for its own value).
    if (last == 1 && !edit_ref_occur(&ref, 1, REF_READ)) return SM_FNUM;
    value = cut(buf, edit_ref_read(buf, &ref), ref);
    return 0;
  }
  size_t width = size_t(ref.length) + 1;
  if (size_t(last) * width >= kMaxTotal) return SM_MALLOC;
  value.clear();
  for (int o = 1; o <= last; ++o) {
    if (!edit_ref_occur(&ref, o, REF_READ)) break;
    std::string part = cut(buf, edit_ref_read(buf, &ref), ref);
    if (part.empty()) continue;
    if (!value.empty()) value += ' ';
    value += part;
  }
  return 0;
}

// Hands a value to the database hook (a :+ or := value to render, or a
// plain one to place in a statement), with the item resolved again at the
// occurrence the reference names (the first of an array).
int to_hook(int op, int arg, edit_item_ref &ref, calc_ref &rec, int compare, std::string &value) {
  const bool whole = !(rec.sub_flags & (CALC_SUB_GIVEN | CALC_SUB_ELEMENT)) && !rec.prop_item;
  if (whole && (ref.kind & REF_KIND_MASK) <= REF_STORED_OCC) edit_ref_occur(&ref, 1, REF_READ);
  edit_colon_conversion conv{};
  conv.lit_text = value.data();
  conv.lit_len = static_cast<int>(value.size());
  conv.src_text = value.c_str();
  conv.src_len = conv.lit_len;
  conv.ref_ctx = &rec;
  conv.compare = compare;
  rec.item = &ref;
  int rc = g_hook(op, arg, &conv);
  rec.item = nullptr;
  if (rc) {
    if (conv.lit_owned) sm_ffree(conv.lit_text);
    return rc;
  }
  std::string rendered(conv.lit_text ? conv.lit_text : "", conv.lit_text ? size_t(conv.lit_len) : 0);
  if (conv.lit_owned) sm_ffree(conv.lit_text);
  value.swap(rendered);
  return 0;
}

// Evaluates the reference after a colon at `at` (the character after the
// colon); sets `end` past it and `value`, and `star` for a :* reference.
// With `place` 0 or a quote a plain value is placed in a statement by the
// hook (outside quotes or inside that one); -1 leaves it as it is.
int evaluate(const std::string &text, size_t at, int field, int occ, size_t &end, std::string &value,
             bool &star, bool &rendered, Failure &fail, int place) {
  size_t p = at;
  int form = -1;
  star = false;
  for (;; ++p) {
    char c = p < text.size() ? text[p] : '\0';
    if (c == '*' && !star) star = true;
    else if ((c == '+' || c == '=') && form < 0) form = c == '+' ? 0 : 1;
    else if (c == '+' || c == '=') return fail = {SM_FNUM, p}, SM_FNUM;
    else break;
  }
  if (p >= text.size()) return fail = {SM_FNUM, p}, SM_FNUM;
  const bool parens = text[p] == '(';
  const size_t name_at = parens ? p + 1 : p;
  const char *base = text.c_str();
  const char *cursor = base + name_at;
  const char *err = nullptr;
  calc_ref rec;
  // A blank ends the reference (the text goes on after it), except within
  // parentheses, where the closing one does.
  int rc = calc_parse_ref(&rec, &cursor, field, occ, parens ? 0 : CALC_F_BLANK_ENDS, &err);
  if (rc) return fail = {rc, err ? size_t(err - base) : name_at}, rc;
  edit_item_ref ref;
  if (!edit_ref_from_parse(&rec, &ref, occ, REF_READ)) return fail = {SM_FNUM, name_at}, SM_FNUM;
  end = size_t(cursor - base);
  if (parens) {
    while (end < text.size() && text[end] == ' ') ++end;
    if (end >= text.size() || text[end] != ')') {
      edit_ref_free(&ref, 0);
      return fail = {SM_MISSPARENS, end}, SM_MISSPARENS;
    }
    ++end;
  }
  rc = read_value(ref, rec, value);
  if (rc == 0 && form >= 0) rc = to_hook(EDIT_COLON_RENDER, 0, ref, rec, form, value);
  else if (rc == 0 && place >= 0) rc = to_hook(EDIT_COLON_PLACE, place, ref, rec, 0, value);
  edit_ref_free(&ref, 0);
  if (rc) return fail = {rc, name_at}, rc;
  rendered = form >= 0;
  return 0;
}

// The quote that is open just before `at` (0 when none); a backslash takes
// the next character literally.
char quote_at(const std::string &text, size_t at) {
  char quote = 0;
  for (size_t k = 0; k < at && k < text.size(); ++k) {
    char c = text[k];
    if (c == '\\') {
      ++k;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    }
  }
  return quote;
}

// The SQL literal open just before `at` (its quote, 0 when none): single
// and double quotes, a doubled quote staying inside.
char sql_quote_at(const std::string &text, size_t at) {
  char quote = 0;
  for (size_t k = 0; k < at && k < text.size(); ++k) {
    const char c = text[k];
    if (quote ? c == quote : (c == '\'' || c == '"')) quote = quote ? 0 : c;
  }
  return quote;
}

// A decimal number: sign, digits, at most one decimal character between digits.
bool is_number(const std::string &v) {
  size_t i = 0;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  size_t digits = 0, dots = 0;
  bool last_digit = false;
  for (; i < v.size(); ++i) {
    const char c = v[i];
    last_digit = std::isdigit(static_cast<unsigned char>(c));
    if (last_digit) ++digits;
    else if ((c == '.' || c == txt_decimal_point()) && dots == 0 && digits > 0) ++dots;
    else return false;
  }
  return digits > 0 && last_digit;
}

std::string without_blanks(const std::string &v) {
  size_t b = v.find_first_not_of(' '), e = v.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
}

// A value made into one literal where it lands (EDIT_COLON_LITERAL): a
// number stays a number, anything else (a single word too, which would read
// as a name) becomes a string.
std::string as_literal(const std::string &value, char quote) {
  if (!quote) {
    // Numbers of right-justified fields come with blanks around them.
    std::string bare = without_blanks(value);
    if (is_number(bare)) return bare;
  }
  const char q = quote ? quote : '"';
  std::string out;
  if (!quote) out += q;
  for (char c : value) {
    if (c == '\\' || c == q) out += '\\';
    out += c;
  }
  if (!quote) out += q;
  return out;
}

// The quote open just before `at` as a shell reads the word: a backslash
// takes the next character except inside single quotes.
char shell_quote_at(const std::string &text, size_t at) {
  char quote = 0;
  for (size_t k = 0; k < at && k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\\' && quote != '\'') {
      ++k;
    } else if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
    }
  }
  return quote;
}

// `text` as it stands inside "...": $, `, \ and " escaped.
std::string in_double_quotes(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '$' || c == '`' || c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// `text` as it stands inside '...': a quote closes, is escaped and reopens.
std::string in_single_quotes(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out;
}

// A value put into a shell word inside the quote open there (EDIT_COLON_SHELL).
int for_shell(std::string &value, char quote) {
  std::string out;
  switch (quote) {
    case '"': out = in_double_quotes(value); break;
    case '\'': out = in_single_quotes(value); break;
    case '`':
      for (char c : value)
        if (!std::isalnum(static_cast<unsigned char>(c)) && (!c || !std::strchr(" .,/_+-@:%", c)))
          return SM_SHELL_VALUE;
      return 0;
    default: return 0;
  }
  value.swap(out);
  return 0;
}

// ---- values of shell commands named by environment variables ----

constexpr int kShellVars = 100;  // expand()'s mode for colon_expand_shell_refs
std::vector<std::string> *g_shell_values = nullptr;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool ends_command(char c) { return c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '\n'; }

// A word as the shell passes it on: quotes removed, escapes taken (what is
// expanded by the shell itself, $ and `, stays as written).
std::string unquoted(const std::string &word) {
  std::string out;
  char quote = 0;
  for (size_t k = 0; k < word.size(); ++k) {
    const char c = word[k];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else out += c;
    } else if (quote == '"') {
      if (c == '"') quote = 0;
      else if (c == '\\' && k + 1 < word.size() && word[k + 1] && std::strchr("$`\"\\\n", word[k + 1])) out += word[++k];
      else out += c;
    } else if (c == '\\' && k + 1 < word.size()) {
      out += word[++k];
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// When the text ends inside the script word of a shell started with -c
// ("sh -c 'echo ", "exec bash -e -c \"x; "), that script as the shell gets
// it so far, into `script`.
bool in_shell_script(const std::string &text, std::string &script) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quote) {
      word += c;
      if (c == '\\' && quote == '"' && k + 1 < text.size()) word += text[++k];
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '\\' && k + 1 < text.size()) {
      word += c;
      word += text[++k];
      in_word = true;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      word += c;
      in_word = true;
    } else if (blank(c) || ends_command(c)) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      if (ends_command(c)) words.clear();
    } else {
      word += c;
      in_word = true;
    }
  }
  if (quote == '`') return false;
  // Before the command: assignments and the programs that run the next word.
  size_t w = 0;
  for (; w < words.size(); ++w) {
    const std::string name = unquoted(words[w]);
    const size_t eq = name.find('=');
    const bool assignment = eq != std::string::npos && eq > 0 && name[0] != '-';
    if (!assignment && name != "exec" && name != "env" && name != "nohup" && name != "command" && name != "nice" &&
        name != "time")
      break;
  }
  if (w >= words.size()) return false;
  static const char *const shells[] = {"sh", "bash", "dash", "ksh", "zsh", "ash", "mksh"};
  const std::string program = base_name(unquoted(words[w]));
  bool shell = false;
  for (const char *s : shells) shell = shell || program == s;
  if (!shell) return false;
  // Its options up to the word being read; the first word after them is the
  // script when one of them was -c.
  bool c_option = false;
  for (++w; w < words.size(); ++w) {
    const std::string option = unquoted(words[w]);
    if (option == "--" || option.size() < 2 || (option[0] != '-' && option[0] != '+')) return false;
    if (option[1] == '-') continue;  // a long option
    if (option.find('c') != std::string::npos && option[0] == '-') c_option = true;
    if (option.back() == 'o' && ++w == words.size()) return false;  // -o NAME: the name is no script
  }
  if (!c_option) return false;
  script = unquoted(word);
  return true;
}

// `text` made to reach the next shell as it stands, inside the quote open there.
std::string passed_through(char quote, const std::string &text) {
  switch (quote) {
    case '"': return in_double_quotes(text);
    case '\'': return in_single_quotes(text);
    default: return "'" + in_single_quotes(text) + "'";
  }
}

// What a shell reading `before` and then this text takes as the value of the
// variable `name`, as data; a nested shell's script gets the name, not the value.
int shell_reference(const std::string &before, const std::string &name, std::string &value, int depth) {
  const char quote = shell_quote_at(before, before.size());
  std::string script;
  if (depth < 8 && in_shell_script(before, script)) {
    std::string inner = value;
    if (int rc = shell_reference(script, name, inner, depth + 1)) return rc;
    value = passed_through(quote, inner);
    return 0;
  }
  switch (quote) {
    case '`': return for_shell(value, quote);  // checked, then put in as it stands
    case '"': value = "${" + name + "}"; return 0;
    case '\'': value = "'\"${" + name + "}\"'"; return 0;
    default: value = "\"${" + name + "}\""; return 0;
  }
}

int expand(std::string &work, int field, int occ, int count, int start, bool &changed, Failure &fail,
           int mode) {
  long i = count < 0 ? long(work.size()) - 1 : std::min<long>(start, long(work.size()) - 1);
  while (i >= 0 && count != 0) {
    if (work[size_t(i)] != ':') {
      --i;
      continue;
    }
    if (count > 0) --count;
    if (i > 0 && (work[size_t(i) - 1] == ':' || work[size_t(i) - 1] == '\\')) {
      work.erase(size_t(i) - 1, 1);
      changed = true;
      i -= 2;
      continue;
    }
    size_t next = size_t(i) + 1;
    if (next < work.size() && not_a_reference(work[next])) {
      --i;
      continue;
    }
    size_t end = 0;
    std::string value;
    bool star = false;
    bool rendered = false;
    const int place = mode == EDIT_COLON_SQL ? static_cast<unsigned char>(sql_quote_at(work, size_t(i))) : -1;
    int rc = evaluate(work, next, field, occ, end, value, star, rendered, fail, place);
    if (rc) return rc;
    if (mode == EDIT_COLON_LITERAL && !rendered) value = as_literal(value, quote_at(work, size_t(i)));
    if (mode == EDIT_COLON_SHELL && !rendered) {
      rc = for_shell(value, shell_quote_at(work, size_t(i)));
      if (rc) return fail = {rc, next}, rc;
    }
    if (mode == kShellVars && g_shell_values) {
      // A :* value is expanded again before it becomes data.
      if (star) {
        char *again = nullptr;
        rc = edit_colon_expand_mode(&again, value.c_str(), field, occ, -1, 0, nullptr, EDIT_COLON_PLAIN);
        if (rc) return fail = {rc, next}, rc;
        if (again) value = again;
        sm_ffree(again);
        star = false;
      }
      const std::string name = fw::exe::shell_value_name(g_shell_values->size() + 1);
      std::string data = value;
      rc = shell_reference(work.substr(0, size_t(i)), name, value, 0);
      if (rc) return fail = {rc, next}, rc;
      // A value put in as it stands (in backquotes) needs no variable.
      if (value.find(name) != std::string::npos) g_shell_values->push_back(data);
    }
    work.replace(size_t(i), end - size_t(i), value);
    changed = true;
    if (star) {
      i += long(value.size()) - 1;
      count = -1;
    } else {
      --i;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int edit_colon_render_literal(int op, int arg, void *data) {
  if ((op != EDIT_COLON_RENDER && op != EDIT_COLON_PLACE) || !data) return 0;
  auto *conv = static_cast<edit_colon_conversion *>(data);
  if (op == EDIT_COLON_PLACE && !arg) return 0;  // outside quotes: as it is
  // A doubled quote can never end the literal.
  const char quote = op == EDIT_COLON_PLACE ? static_cast<char>(arg) : '\'';
  std::string out = op == EDIT_COLON_PLACE ? "" : conv->compare == 1 ? "= '" : "'";
  for (int k = 0; k < conv->lit_len; ++k) {
    char c = conv->lit_text[k];
    out += c;
    if (c == quote) out += quote;
  }
  if (op == EDIT_COLON_RENDER) out += '\'';
  char *copy = static_cast<char *>(sm_fmalloc(out.size() + 1));
  if (!copy) return SM_MALLOC;
  std::memcpy(copy, out.c_str(), out.size() + 1);
  conv->lit_text = copy;
  conv->lit_len = static_cast<int>(out.size());
  conv->lit_owned = 1;
  return 0;
}

edit_colon_hook_fn edit_set_colon_hook(edit_colon_hook_fn fn) {
  edit_colon_hook_fn old = g_hook;
  g_hook = fn ? fn : edit_colon_render_literal;
  return old;
}

int edit_colon_expand_at(char **out, const char *text, int field, int occ, int count, int start,
                         const char **error_pos) {
  return edit_colon_expand_mode(out, text, field, occ, count, start, error_pos, EDIT_COLON_PLAIN);
}

int edit_colon_expand_mode(char **out, const char *text, int field, int occ, int count, int start,
                           const char **error_pos, int mode) {
  if (out) *out = nullptr;
  if (error_pos) *error_pos = nullptr;
  if (!text || !*text) return 0;
  if (count < 0 && !std::strchr(text, ':')) return 0;
  try {
    std::string work(text);
    bool changed = false;
    Failure fail{0, 0};
    int rc = expand(work, field, occ, count, start, changed, fail, mode);
    if (rc) {
      if (error_pos) *error_pos = text + std::min(fail.offset, std::strlen(text));
      return rc;
    }
    if (!changed || !out) return 0;
    char *copy = static_cast<char *>(sm_fmalloc(work.size() + 1));
    if (!copy) return SM_MALLOC;
    std::memcpy(copy, work.c_str(), work.size() + 1);
    *out = copy;
    return 0;
  } catch (...) {
    return SM_MALLOC;
  }
}

int edit_colon_expand(char **out, const char *text, int field, int occ, int count, int start) {
  return edit_colon_expand_at(out, text, field, occ, count, start, nullptr);
}

}  // extern "C"

std::string fw::exe::shell_value_name(size_t n) { return "FW_SHELL_VALUE_" + std::to_string(n); }

int fw::exe::colon_expand_shell_refs(std::string &command, int field, int occurrence,
                                     std::vector<std::string> &values) {
  values.clear();
  if (command.find(':') == std::string::npos) return 0;
  g_shell_values = &values;
  char *out = nullptr;
  const int rc = edit_colon_expand_mode(&out, command.c_str(), field, occurrence, -1, 0, nullptr, kShellVars);
  g_shell_values = nullptr;
  if (rc) {
    values.clear();
    return rc;
  }
  if (out) command = out;
  sm_ffree(out);
  return 0;
}
