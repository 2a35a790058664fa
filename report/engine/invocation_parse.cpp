// Parsing the words of an invocation: the first word names the report and
// holds its argument list; every other word is an option of the table.
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/util/char_class.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/invocation.h"
#include "report/output/device.h"

namespace {

// An invocation's words become a filled record in one pass, followed by checks. The first word is
// cut into file, report and argument text; each later word is matched to a row of the option
// table, and its value is kept in an array indexed by that row. Along the way the accepted words
// are rebuilt as text for passing on to a device or a page layout. The record is then filled from
// the array, conflicts are refused, and page setup and driver settings come last. After a failure
// the record may already own strings, so the caller releases it in either case.
enum Kind { FLAG, VALUE };
enum Type { TEXT, NUMBER };
// Used as an index into the three forward texts of the parse. What lands under NONE is collected
// and then dropped.
enum Forward { NONE, A, B };

struct Option {
  const char *name;
  Kind kind;
  Type type;
  Forward forward;
};

// The option table, searched in this order; the first row that matches wins.
enum Row {
  // These numbers index both the table and the array of given values, so a new option must go in
  // at the same place here and in the table, before O_COUNT.
  O_DRIVER, O_DEVICE, O_SPOOL, O_PRINTER, O_OUTPUT, O_LINES, O_COLUMNS, O_PAPER_SIZE, O_LEFT, O_RIGHT,
  O_TOP, O_BOTTOM, O_SERVICE, O_FEEDLINES, O_CLOSEPAGE, O_FIXEDLENGTH, O_VARLENGTH, O_PORTRAIT,
  O_LANDSCAPE, O_NOCOLOR, O_SIMPLEX, O_DUPLEX_H, O_DUPLEX_V, O_COPIES, O_PAPER_SOURCE, O_OVERWRITE,
  O_APPEND, O_SHOWWARNINGS, O_NOWARNINGS, O_VIEW, O_PRINTTOFILE, O_PRINT, O_FROMPAGE, O_TOPAGE,
  O_NOCANCEL, O_REMOTE, O_ASYNC, O_URL, O_SVC, O_COUNT
};
const Option rw_invocation_options[O_COUNT] = {
    {"driver", VALUE, TEXT, A},        {"device", VALUE, TEXT, A},
    {"spool", VALUE, TEXT, A},         {"printer", VALUE, TEXT, A},
    {"output", VALUE, TEXT, A},        {"lines", VALUE, NUMBER, B},
    {"columns", VALUE, NUMBER, B},     {"paper_size", VALUE, TEXT, B},
    {"leftmargin", VALUE, TEXT, B},    {"rightmargin", VALUE, TEXT, B},
    {"topmargin", VALUE, TEXT, B},     {"bottommargin", VALUE, TEXT, B},
    {"service", VALUE, TEXT, NONE},    {"feedlines", VALUE, NUMBER, A},
    {"closepage", FLAG, TEXT, B},      {"fixedlength", FLAG, TEXT, A},
    {"varlength", FLAG, TEXT, A},      {"portrait", FLAG, TEXT, A},
    {"landscape", FLAG, TEXT, A},      {"nocolor", FLAG, TEXT, A},
    {"simplex", FLAG, TEXT, A},        {"duplex_horizontal", FLAG, TEXT, A},
    {"duplex_vertical", FLAG, TEXT, A}, {"copies", VALUE, NUMBER, A},
    {"paper_source", VALUE, TEXT, A},  {"overwrite", FLAG, TEXT, B},
    {"append", FLAG, TEXT, A},         {"showwarnings", FLAG, TEXT, NONE},
    {"nowarnings", FLAG, TEXT, NONE},  {"view", FLAG, TEXT, A},
    {"printtofile", FLAG, TEXT, A},    {"print", FLAG, TEXT, A},
    {"frompage", VALUE, NUMBER, A},    {"topage", VALUE, NUMBER, A},
    {"nocancel", FLAG, TEXT, A},       {"remote", FLAG, TEXT, NONE},
    {"async", FLAG, TEXT, NONE},       {"_url", FLAG, TEXT, NONE},
    {"_svc", FLAG, TEXT, NONE},
};

// A repeated option overwrites the earlier value, so "copies=2 copies=3" leaves 3, while both
// words stay in the forwarded text. For a flag just `set` changes.
struct Given {
  bool set = false;
  std::string text;
  int number = 0;
};

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

// A flag must equal the whole word, while a value option needs to match just the start, since
// "=value" may follow in the same word. So "printer=lp" finds the printer row, and "print" finds
// its flag although "printer" comes earlier. Case is ignored.
int match(const char *word) {
  for (int row = 0; row < O_COUNT; ++row) {
    const Option &o = rw_invocation_options[row];
    if (o.kind == FLAG ? rt_strnicmp(word, o.name, -1) == 0
                       : rt_strnicmp(word, o.name, static_cast<int>(std::strlen(o.name))) == 0)
      return row;
  }
  return -1;
}

// The end of the report designation of the first word (blanks skipped).
const char *designation_end(const char *d) {
  const char *p = d;
  // A leading quoted name is passed over whole, so blanks or parentheses inside it do not end the
  // designation.
  if (is_quote(*p)) {
    const char q = *p++;
    while (*p && *p != q) p += (*p == '\\' && p[1]) ? 2 : 1;
    if (*p) ++p;
  }
  // The first blank is only remembered, because a "(" further on takes precedence. In "rep  (a)"
  // the scan reaches the parenthesis and backs up over the blanks to just after "rep"; in "rep a",
  // with no parenthesis, the remembered blank is the end.
  const char *first_blank = nullptr;
  char quote = 0;
  for (; *p; ++p) {
    if (*p == '\\' && p[1]) {
      ++p;
      continue;
    }
    if (quote) {
      if (*p == quote) quote = 0;
      continue;
    }
    if (is_quote(*p)) {
      quote = *p;
    } else if (*p == '(') {
      while (p > d && blank(p[-1])) --p;
      return p;
    } else if (blank(*p) && !first_blank) {
      first_blank = p;
    }
  }
  return first_blank ? first_blank : p;
}

// The text from p up to the first character of `stops` (or the end).
std::string span(const char *p, const char *end, const char *stops) {
  // A NUL stops the span as well, since strchr counts the terminator of `stops` as a match.
  const char *q = p;
  while (q < end && !std::strchr(stops, *q)) ++q;
  return std::string(p, q);
}

// A value as a forwarded word: in double quotes, its quotes and backslashes escaped.
std::string quoted(const std::string &value) {
  // The value a"b comes out as "a\"b", so blanks and quotes in it stay part of a single word.
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// One digit after an optional sign is enough, and reading ends where the digits do: "-5" gives -5,
// "12pt" gives 12, and "+" or "pt" is refused.
bool read_number(const std::string &text, int *out) {
  const char *p = text.c_str();
  const char *digits = p + (*p == '-' || *p == '+');
  if (*digits < '0' || *digits > '9') return false;
  *out = static_cast<int>(std::strtol(p, nullptr, 10));
  return true;
}

char *own(const std::string &text) { return rw_strndup(text.c_str(), -1); }
// Null means the option was not given.
char *own_if(const Given &g) { return g.set ? own(g.text) : nullptr; }

// The file part of a designation: a file name in quotes (it holds a blank)
// runs to its closing quote before the stops count.
std::string file_span(const char *p, const char *end, const char *stops) {
  // For "my file"!rep the quoted part is taken whole and the stops apply after it, so the blank
  // does not cut the name. Without a closing quote the stops count from the start.
  if (p < end && is_quote(*p)) {
    const char *q = p + 1;
    while (q < end && *q != *p) q += (*q == '\\' && q + 1 < end) ? 2 : 1;
    if (q < end) return std::string(p, q + 1) + span(q + 1, end, stops);
  }
  return span(p, end, stops);
}

// Names the report from the first word (file, report, argument text).
void designation(const char *word, rw_invocation *r, int report_only) {
  const char *d = word;
  while (blank(*d)) ++d;
  // The separators are searched for only up to this end, so an "@" or "!" inside the argument list
  // does not count.
  const char *end = designation_end(d);
  const char *at = static_cast<const char *>(std::memchr(d, '@', end - d));
  const char *bang = static_cast<const char *>(std::memchr(d, '!', end - d));
  const char *stop = d + std::strlen(d);
  std::string file, report;
  // With "@" the report stands in front and the file behind; with "!" it is the reverse, and "@"
  // wins if both occur. "file!rep(1, 2)" gives file "file", report "rep" and argument text "(1,
  // 2)".
  if (at) {
    report = span(d, stop, " \t@");
    file = file_span(at + 1, stop, " \"\t(");
  } else if (bang) {
    file = file_span(d, stop, " \t!");
    report = span(bang + 1, stop, " \"\t(");
  } else {
    (report_only ? report : file) = std::string(d, end);
  }
  const char *args = end;
  while (blank(*args)) ++args;
  if (*args) r->argument_text = own(args);
  report = span(report.c_str(), report.c_str() + report.size(), " \t");
  size_t lead = file.find_first_not_of(' ');
  file = lead == std::string::npos ? std::string() : file.substr(lead);
  if (!file.empty() && is_quote(file[0])) file = file.size() > 1 ? file.substr(1, file.size() - 2) : std::string();
  // Without a separator just one of the two names is set, chosen by report_only, and the other
  // stays null. With a separator both are set, though either may be an empty string.
  if (at || bang || report_only) r->report_name = own(report);
  if (at || bang || !report_only) r->file_name = own(file);
}

// The checks of a remote request (_url or _svc): true when it is refused.
bool remote_refused(const Given *g) {
  const bool svc = g[O_SVC].set;
  const bool metafile = g[O_DRIVER].set && rt_strnicmp(g[O_DRIVER].text.c_str(), "rwmetafile", -1) == 0;
  // An output is accepted only for `_svc` together with the driver rwmetafile.
  if (g[O_OUTPUT].set && (!svc || !metafile)) return true;
  if (g[O_DEVICE].set || g[O_SERVICE].set || g[O_PRINTER].set || g[O_SPOOL].set) return true;
  // An explicit copies=0 is refused; leaving the option out is not.
  if (g[O_COPIES].set && g[O_COPIES].number == 0) return true;
  return !svc && g[O_VIEW].set && g[O_PRINT].set && g[O_PRINTTOFILE].set && g[O_REMOTE].set &&
         g[O_ASYNC].set && g[O_OVERWRITE].set && g[O_APPEND].set;
}

bool conflicting(const Given *g) {
  // Three duplex modes need all three pairs, so that any two of them together are caught.
  auto both = [g](int a, int b) { return g[a].set && g[b].set; };
  return both(O_SHOWWARNINGS, O_NOWARNINGS) || both(O_OVERWRITE, O_APPEND) ||
         both(O_FIXEDLENGTH, O_VARLENGTH) || both(O_PORTRAIT, O_LANDSCAPE) ||
         both(O_SIMPLEX, O_DUPLEX_H) || both(O_SIMPLEX, O_DUPLEX_V) || both(O_DUPLEX_H, O_DUPLEX_V);
}

void page_setup(rwd_page_setup &s, const Given *g) {
  // -1 stands for "not given" and must be in place before the given options are written over it.
  s.orientation = s.duplex = s.width = s.height = s.left = s.right = s.top = s.bottom = -1;
  s.cell_width = s.cell_height = -1;
  if (g[O_LINES].set) {
    // Cell counts are held in thousandths: lines=66 becomes 66000, with the unit set to cells so
    // that it is not taken for a length.
    s.height = g[O_LINES].number * 1000;
    rwd_page_setup_set_unit(&s, RWD_LEN_HEIGHT, RWD_UNIT_CELLS);
  }
  if (g[O_COLUMNS].set) {
    s.width = g[O_COLUMNS].number * 1000;
    rwd_page_setup_set_unit(&s, RWD_LEN_WIDTH, RWD_UNIT_CELLS);
  }
  // Portrait is passed whenever landscape was not given, while duplex stays -1 if no mode was
  // named.
  const int orientation = g[O_LANDSCAPE].set ? SM_RW_LANDSCAPE : SM_RW_PORTRAIT;
  const int duplex = g[O_SIMPLEX].set   ? PV_RW_SIMPLEX
                     : g[O_DUPLEX_H].set ? PV_RW_DUPLEX_HORIZONTAL
                     : g[O_DUPLEX_V].set ? PV_RW_DUPLEX_VERTICAL
                                         : -1;
  // The pointers lead into the given values and hold only while that array lives, which covers the
  // parse call below.
  auto text = [g](int row) { return g[row].set ? g[row].text.c_str() : nullptr; };
  rwd_page_setup_parse(&s, orientation, duplex, text(O_PAPER_SIZE), text(O_LEFT), text(O_RIGHT), text(O_TOP),
                       text(O_BOTTOM));
}

}  // namespace

extern "C" {

int rw_invocation_parse(int count, char **words, rw_invocation *r, int report_only) {
  if (count < 1 || !words || !words[0] || !r) return RW_PARSE_CONFLICT;
  designation(words[0], r, report_only);
  r->first_word = own(words[0]);
  Given g[O_COUNT];
  std::string forward[3];
  for (int i = 1; i < count; ++i) {
    const char *w = words[i];
    const int row = match(w);
    if (row < 0) {
      rw_invocation_unrecognized(w);
      // Only an unknown word shows a message here; a missing or non-numeric value returns the same
      // code without one.
      return RW_PARSE_BAD_WORD;
    }
    const Option &o = rw_invocation_options[row];
    std::string piece;
    if (o.kind == FLAG) {
      g[row].set = true;
      piece = std::string(" ") + w;
    } else {
      // name=value, name= value, name =value or name = value.
      const char *eq = std::strchr(w, '=');
      std::string value;
      // The forms "copies=2", "copies=" "2", "copies" "=2" and "copies" "=" "2" all yield the
      // value 2. They are forwarded as "copies=2" in quotes, as copies= "2", and for the last two
      // as copies = "2". Each ++i consumes a further word, so the loop does not take the value for
      // an option.
      if (eq && eq[1]) {
        value = eq + 1;
        piece = " " + quoted(w);
      } else if (eq) {
        if (i + 1 >= count) return RW_PARSE_BAD_WORD;
        value = words[++i];
        piece = std::string(" ") + w + " " + quoted(value);
      } else {
        if (i + 1 >= count || words[i + 1][0] != '=') return RW_PARSE_BAD_WORD;
        value = words[++i] + 1;
        if (value.empty()) {
          if (i + 1 >= count) return RW_PARSE_BAD_WORD;
          value = words[++i];
        }
        piece = std::string(" ") + w + " =" + " " + quoted(value);
      }
      // An empty value is refused in every form, including one given as an empty following word.
      if (value.empty()) return RW_PARSE_BAD_WORD;
      if (o.type == NUMBER && !read_number(value, &g[row].number)) return RW_PARSE_BAD_WORD;
      g[row].set = true;
      g[row].text = value;
    }
    forward[o.forward] += piece;
  }
  // Each piece starts with a blank, so a forward text that is not empty does too and can be
  // appended to a report name directly.
  r->forward_a = own(forward[A]);
  r->forward_b = own(forward[B]);

  auto flag = [&g](int row, int yes, int no) { return g[row].set ? yes : no; };
  r->view = flag(O_VIEW, 1, 0);
  r->output = own_if(g[O_OUTPUT]);
  r->device = own_if(g[O_DEVICE]);
  r->service = own_if(g[O_SERVICE]);
  r->driver = own_if(g[O_DRIVER]);
  r->spool = own_if(g[O_SPOOL]);
  r->printer = own_if(g[O_PRINTER]);
  r->paper_source = own_if(g[O_PAPER_SOURCE]);
  r->copies = g[O_COPIES].set ? g[O_COPIES].number : -1;
  // Naming a service makes the request remote even without the `remote` word.
  r->remote = g[O_REMOTE].set || g[O_SERVICE].set ? 1 : 0;
  r->async = g[O_ASYNC].set && !g[O_URL].set ? 1 : 0;
  r->print = flag(O_PRINT, 1, 0);
  r->print_to_file = flag(O_PRINTTOFILE, 1, 0);
  r->from_page = g[O_FROMPAGE].set ? g[O_FROMPAGE].number : -1;
  r->to_page = g[O_TOPAGE].set ? g[O_TOPAGE].number : -1;
  r->no_cancel = flag(O_NOCANCEL, 1, 0);
  r->no_color = flag(O_NOCOLOR, 1, -1);
  r->overwrite = flag(O_OVERWRITE, 1, -1);
  r->append = flag(O_APPEND, 1, -1);
  r->closepage = flag(O_CLOSEPAGE, 1, -1);
  r->warnings = g[O_SHOWWARNINGS].set ? 0 : g[O_NOWARNINGS].set ? 1 : -1;

  // These checks come after the strings are stored but before page setup and driver settings are
  // made, so a refused record holds strings and no settings.
  if ((g[O_URL].set || g[O_SVC].set) && remote_refused(g)) return RW_PARSE_CONFLICT;
  if (conflicting(g)) return RW_PARSE_CONFLICT;
  page_setup(r->page_setup, g);
  // The driver's settings record: value 0 the feed lines, value 1 fixed length.
  rwd_settings *settings = rwd_settings_new(r->driver);
  if (settings) {
    rwd_settings_set(settings, 0, g[O_FEEDLINES].set ? g[O_FEEDLINES].number : -1);
    rwd_settings_set(settings, 1, g[O_FIXEDLENGTH].set ? 1 : g[O_VARLENGTH].set ? 0 : -1);
  }
  // From here the record owns the settings, and rw_invocation_free releases them with the strings.
  r->page_setup.settings = settings;
  return RW_PARSE_OK;
}

void rw_invocation_unrecognized(const char *text) {
  rw_error_reset();
  rw_set_error_context(RW_SLOT_EXTRA, text);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_UNRECOGNIZED));
  rw_error_finish();
}

void rw_invocation_free(rw_invocation *r) {
  if (!r) return;
  // A new owned string in the record must be added to this list or it leaks. Strings that a failed
  // parse never set are null in a record zeroed beforehand, and rw_free ignores them.
  char *owned[] = {r->file_name, r->report_name, r->argument_text, r->device, r->output, r->service,
                   r->paper_source, r->driver, r->spool, r->printer, r->first_word, r->forward_a,
                   r->forward_b};
  for (char *p : owned) rw_free(p);
  rwd_settings_free(r->page_setup.settings);
  *r = rw_invocation{};
}

}  // extern "C"
