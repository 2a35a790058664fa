// DDE rules without DDEML (formats, received data, stored links, checks).
#include "mswin/dde/dde_rules.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <utility>

namespace fw::dde {
namespace {

// Holds the DDE logic that needs no Windows call: what a peer may name, and how field values
// become wire data and back. For a request, answer_request pulls each value through the caller's
// callback and hands the rows to xltable_block or cf_text_block. Received data is cut by
// split_received, and piece_fits tests a piece against its field. link_parse undoes link_value and
// accepts only what link_names_valid does, while the permission checks walk their lists through
// any_entry. No state is kept between calls, but execute_text expects a command that
// execute_allowed has accepted.
void put_word(std::vector<unsigned char> &out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

bool separator(char c) { return c == '\t' || c == '\r' || c == '\n'; }
// The parameter must be unsigned: as a signed char, 0xE9 would be negative, so below 0x20, and
// accented letters would count as controls.
bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return control(static_cast<unsigned char>(c)); });
}

bool same_text_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Calls f for every entry of a list separated by commas, semicolons or
// white space; stops when f answers true.
template <typename F>
bool any_entry(std::string_view list, F f) {
  size_t i = 0;
  while (i < list.size()) {
    auto is_sep = [](char c) { return c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c)); };
    while (i < list.size() && is_sep(list[i])) ++i;
    size_t end = i;
    while (end < list.size() && !is_sep(list[end])) ++end;
    // The list may end in separators, which leaves end equal to i; the test keeps f from ever
    // seeing an empty entry.
    if (end > i && f(list.substr(i, end - i))) return true;
    i = end;
  }
  return false;
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A list of quoted texts (without their quote inside) and plain numbers,
// separated by commas; blanks around each.
bool literal_arguments(std::string_view args) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < args.size() && args[i] == ' ') ++i;
  };
  blanks();
  // Nothing between the parentheses is a valid empty list, but running out of text after a comma
  // is refused in the loop, so "1," fails.
  if (i == args.size()) return true;
  for (;;) {
    blanks();
    if (i == args.size()) return false;
    const char c = args[i];
    if (c == '"' || c == '\'') {
      // Only the quote that opened the text closes it, so commas and the other kind of quote may
      // stand inside.
      const size_t close = args.find(c, i + 1);
      if (close == std::string_view::npos) return false;
      // The engine's argument reader honours backslash escapes: a text with
      // one could end elsewhere than here, so it is not taken as a literal.
      if (args.substr(i + 1, close - i - 1).find('\\') != std::string_view::npos) return false;
      i = close + 1;
    } else {
      const size_t start = i;
      if (args[i] == '-' || args[i] == '+') ++i;
      const size_t digits = i;
      while (i < args.size() && (std::isdigit(static_cast<unsigned char>(args[i])) || args[i] == '.')) ++i;
      // A sign alone is no number: for "-" i stops at digits, while "-5" moves past it.
      if (i == digits || i == start) return false;
    }
    blanks();
    if (i == args.size()) return true;
    if (args[i] != ',') return false;
    ++i;
  }
}

}  // namespace

// The rows "AB" and "C" give strings = 3 + 2 = 5 and 17 bytes: 10 00 04 00 02 00 01 00, 02 00 05
// 00, then 02 41 42 01 43. No rows still give the 12 leading bytes, so an empty result means only
// that the table did not fit.
std::vector<unsigned char> xltable_block(const std::vector<std::string> &rows) {
  size_t strings = 0;
  for (const std::string &r : rows) strings += 1 + std::min<size_t>(r.size(), 255);
  // Both counts are 16-bit words: a table that does not fit is no table.
  if (rows.size() > 0xFFFF || strings > 0xFFFF) return {};
  std::vector<unsigned char> out;
  out.reserve(12 + strings);
  put_word(out, 0x0010);
  put_word(out, 4);
  put_word(out, static_cast<unsigned>(rows.size()));
  put_word(out, 1);
  put_word(out, 0x0002);
  put_word(out, static_cast<unsigned>(strings));
  for (const std::string &r : rows) {
    // This cut must match the one in the sum above, or the length word already written would
    // disagree with the bytes that follow.
    const size_t n = std::min<size_t>(r.size(), 255);
    out.push_back(static_cast<unsigned char>(n));
    out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

std::string cf_text_block(const std::vector<std::string> &rows) {
  std::string out;
  for (const std::string &r : rows) {
    out += r;
    out += "\r\n";
  }
  // The NUL counts in the string's size, so answer_request copies it into the block, and even zero
  // rows give a block of one byte.
  out.push_back('\0');
  return out;
}

request_answer answer_request(bool xltable, int count, const std::function<bool(int, std::string *)> &read) {
  request_answer answer;
  try {
    std::vector<std::string> rows;
    for (int i = 1; i <= count; ++i) {
      std::string text;
      if (!read(i, &text)) {
        // One unreadable occurrence drops the whole answer; the rows read so far never reach the
        // block.
        answer.message = MSG_BAD_FIELD;
        return answer;
      }
      rows.push_back(std::move(text));
    }
    if (xltable) {
      answer.block = xltable_block(rows);
    } else {
      const std::string text = cf_text_block(rows);
      answer.block.assign(text.begin(), text.end());
    }
  } catch (const std::bad_alloc &) {
    // The memory may run out while the block is being filled, so it is emptied to keep a message
    // and data from going out together.
    answer.block.clear();
    answer.message = MSG_OUT_OF_MEMORY;
  }
  return answer;
}

std::vector<std::string> split_received(const char *data, size_t size, int max_pieces) {
  std::vector<std::string> pieces;
  if (!data || max_pieces < 1) return pieces;
  // The data ends at its first NUL: what follows it is no text.
  size = static_cast<size_t>(std::find(data, data + size, '\0') - data);
  // s is the start of the current piece and j the scan position. "A\r\n\r\nB" ends "A" at the
  // first CR, passes LF and CR, stops at the second LF, which ends an empty piece, and then leaves
  // "B".
  size_t s = 0, j = 0;
  while (j < size) {
    if (!separator(data[j])) {
      ++j;
      continue;
    }
    pieces.emplace_back(data + s, j - s);
    // Data beyond max_pieces is dropped. Returning here also means the last piece added after the
    // loop cannot exceed the limit.
    if (static_cast<int>(pieces.size()) >= max_pieces) return pieces;
    // Separators after the one that ended the piece are passed over, but an
    // LF after a passed-over separator ends an empty piece.
    size_t k = j + 1;
    bool skipped = false;
    while (k < size && separator(data[k]) && !(skipped && data[k] == '\n')) {
      skipped = true;
      ++k;
    }
    s = j = k;  // an LF stopped at ends the next, empty piece
  }
  // Text without a closing separator still counts, while "A\r\n" leaves s at size and adds no
  // empty piece.
  if (s < size) pieces.emplace_back(data + s, size - s);
  return pieces;
}

int topic_prefix(std::string_view topic) {
  // At most two ampersands are taken: "&&&x" gives 2, and the third stays in the name. substr
  // shortens itself for a topic of one character or none.
  if (topic.substr(0, 2) == "&&") return 2;
  return !topic.empty() && topic[0] == '&' ? 1 : 0;
}

// The result points into path and lives no longer than it; a path ending in a separator gives an
// empty name.
std::string_view file_part(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string link_key(std::string_view screen, std::string_view field) {
  std::string key(file_part(screen));
  key += '!';
  key += field;
  return key;
}

std::string link_value(std::string_view service, std::string_view topic, std::string_view item) {
  std::string value(service);
  value += '|';
  value += topic;
  value += '!';
  value += item;
  return value;
}

bool link_parse(std::string_view value, std::string *service, std::string *topic, std::string *item) {
  if (value.size() > INI_TEXT_MAX) return false;
  const size_t bar = value.find('|');
  if (bar == std::string_view::npos) return false;
  // The search starts after the bar, so a "!" in the service does no harm, and later ones belong
  // to the item: "app|doc!a!b" gives "app", "doc" and "a!b".
  const size_t bang = value.find('!', bar + 1);
  if (bang == std::string_view::npos) return false;
  const std::string_view s = value.substr(0, bar), t = value.substr(bar + 1, bang - bar - 1),
                         i = value.substr(bang + 1);
  // The outputs are written only after this check, so a false return leaves them untouched.
  if (!link_names_valid(s, t, i)) return false;
  if (service) *service = s;
  if (topic) *topic = t;
  if (item) *item = i;
  return true;
}

bool link_names_valid(std::string_view service, std::string_view topic, std::string_view item) {
  if (service.empty() || topic.empty() || item.empty()) return false;
  if (service.size() > SERVICE_MAX || topic.size() > TOPIC_MAX || item.size() > ITEM_MAX) return false;
  if (has_control(service) || has_control(topic) || has_control(item)) return false;
  // Only the characters that would move link_parse's cuts are barred; an item may hold both.
  return service.find('|') == std::string_view::npos && topic.find('!') == std::string_view::npos;
}

bool list_has(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  return any_entry(list, [&](std::string_view e) { return same_text_nocase(e, name); });
}

bool item_allowed(std::string_view items, std::string_view screen, std::string_view field) {
  if (screen.empty() || field.empty()) return false;
  return any_entry(items, [&](std::string_view e) {
    const size_t bang = e.find('!');
    // An entry without "!" grants nothing, not the whole screen.
    if (bang == std::string_view::npos) return false;
    if (!same_text_nocase(e.substr(0, bang), screen)) return false;
    const std::string_view f = e.substr(bang + 1);
    return f == "*" || f == field;
  });
}

bool execute_allowed(std::string_view command, std::string_view procedures) {
  // The command is trimmed exactly as in execute_text, so the text checked is the text run; a
  // closing CR LF would otherwise fail the control check.
  const size_t nul = command.find('\0');
  if (nul != std::string_view::npos) command = command.substr(0, nul);
  while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.remove_suffix(1);
  if (command.size() < 2 || command[0] != '^' || has_control(command)) return false;
  size_t end = 1;
  while (end < command.size() && name_char(command[end])) ++end;
  const std::string_view name = command.substr(1, end - 1);
  if (name.empty()) return false;
  if (end < command.size()) {
    // Only "(arguments)" may follow the name, closed at the very end, and
    // the arguments are literals: nothing of the peer's is evaluated.
    if (command[end] != '(' || command.back() != ')') return false;
    // The two different characters tested above guarantee size >= end + 2, so the length cannot
    // wrap. For "^go(1,'a')" end is 3 and size 10, which passes the 5 characters "1,'a'".
    if (!literal_arguments(command.substr(end + 1, command.size() - end - 2))) return false;
  }
  return list_has(procedures, name);
}

std::string execute_text(std::string_view command) {
  const size_t nul = command.find('\0');
  if (nul != std::string_view::npos) command = command.substr(0, nul);
  while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.remove_suffix(1);
  std::string out;
  for (char c : command) {
    if (c == ':') out += ':';
    out += c;
  }
  // The limit applies after doubling: 200 bytes with 60 colons become 260 and give an empty
  // string.
  return out.size() <= CTRL_STRING_MAX ? out : std::string();
}

bool piece_fits(std::string_view piece, int length, int filter, char decimal_point) {
  // A negative length is refused first, since the cast to size_t would turn it into a huge limit.
  if (length < 0 || piece.size() > static_cast<size_t>(length) || has_control(piece)) return false;
  for (char ch : piece) {
    const auto c = static_cast<unsigned char>(ch);
    // Blanks pass every class but still count towards the length.
    if (c == ' ') continue;
    switch (filter) {
      case FILTER_DIGITS:
        if (!std::isdigit(c)) return false;
        break;
      case FILTER_ALPHA:
        if (!std::isalpha(c)) return false;
        break;
      case FILTER_ALNUM:
        if (!std::isalnum(c)) return false;
        break;
      case FILTER_NUMERIC:
        // Each character is tested alone: with ',' as decimal_point "-1,5" passes and "-1.5" does
        // not.
        if (!std::isdigit(c) && c != '+' && c != '-' && ch != decimal_point) return false;
        break;
      case FILTER_YES_NO:
        if (piece.size() > 1) return false;
        break;
      case FILTER_ANY: break;
      // A pattern or mask filter is not checked here: such a field takes
      // nothing from another program.
      default: return false;
    }
  }
  return true;
}

}  // namespace fw::dde
