// The application's own functions: character and key helpers, temporary
// file housekeeping, directory and data-source lists, help, a search and
// replace over a multi-line text field, and the keystroke hook.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app.h"
#include "app/app_functions.h"
#include "app/app_platform.h"
#include "app/app_state.h"
#include "dbms/odbc_api.h"
#include "executive/ctrl_strings.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/hooks/messages.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/vorl_call.h"

namespace {

// Carries out the script-callable functions and the keystroke hook. The extern "C" entries check
// or convert their arguments and leave the harder work to fw::app functions that take plain
// strings, a flag pointer or an explicit time, so tests can drive those directly.
// cleanTempDirectory supplies the current time to clean_temp_directory, and xlate_memofield reads
// a field, runs the text through replace_all and writes it back only if something changed.
// app_key_hook stores the key in the shared state before any filtering, so get_current_key also
// reports a key that was then discarded. int_to_ascii keeps its result in the same state.
constexpr const char *kHelpSection = "Stelmaran Help";
constexpr const char *kHelpKey = "HelpFile";
constexpr const char *kHelpIni = "VynTeravond.ini";
// Passed as the default of the profile lookup and compared with its result, so an entry that
// literally holds this text also counts as missing.
constexpr const char *kHelpMissing = "(ERROR)";
constexpr int kHelpSize = 2048;

// Compares bytes, so case matters. An empty prefix would match any name, which is why
// clean_temp_directory refuses one.
bool starts_with(const std::string &name, const char *prefix) {
  return std::strncmp(name.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Adds the separator only if the directory does not already end in it or in '/', so "a/" and "a"
// both give "a/name" when the separator is '/'.
std::string joined(const std::string &directory, char separator, const std::string &name) {
  if (!directory.empty() && (directory.back() == separator || directory.back() == '/')) return directory + name;
  return directory + separator + name;
}

// The day number of a time's local date: whole days compare across month
// and year ends.
long local_day(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  // Days from the civil date (proleptic Gregorian).
  long y = tm.tm_year + 1900;
  const unsigned m = static_cast<unsigned>(tm.tm_mon + 1), d = static_cast<unsigned>(tm.tm_mday);
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year.
  y -= m <= 2;
  // Rounds down for negative years too: -1 belongs to era -1 with year 399 of it, not to era 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since March 1: January 31 gives 306 + 30 = 336 and February 2 gives 337 + 1 = 338, two
  // days apart.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days. The starting point of the count does not matter, because
  // days_between only subtracts two results.
  return era * 146097 + static_cast<long>(doe);
}

// Deletes what a subdirectory holds (files only, never following a link),
// then tries to remove it.
void empty_and_remove(const std::string &dir) {
  const char sep = rt_path_separator();
  rt_dir_record *r = rt_dir_open(dir.c_str());
  if (!r) return;
  while (rt_dir_next(r)) {
    const std::string path = joined(dir, sep, r->name);
    fw::app::EntryInfo e = fw::app::entry_info(path);
    // Hidden entries and real subdirectories are left alone. If one remains, the removal at the
    // end fails silently, since it takes only an empty directory.
    if (!e.exists || e.hidden || (e.is_dir && !e.is_link)) continue;
    fw::app::remove_file(path);
  }
  // The listing is closed first, so it is no longer open on the directory about to be removed.
  rt_dir_close(r);
  fw::app::remove_dir(dir);
}

}  // namespace

namespace fw::app {

// Counts calendar dates, not elapsed hours: 23:00 to 01:00 the next day is 1. The result is
// negative when the first time has the later date.
long days_between(std::time_t earlier, std::time_t later) { return local_day(later) - local_day(earlier); }

int clean_temp_directory(const char *directory, const char *prefix, int age, std::time_t now) {
  // Only a named prefix, and only in the temporary directory or below it,
  // reached without a link out of it.
  if (!directory || !*directory || !prefix || !*prefix) return 0;
  // Both paths are resolved before they are compared, so ".." or a link cannot make a place
  // outside look as if it lay below the base.
  const std::string dir = resolved_path(directory);
  const std::string base = resolved_path(temp_base_dir());
  if (dir.empty() || base.empty() || !path_within(dir, base)) return 0;
  EntryInfo self = entry_info(dir);
  if (!self.exists || !self.is_dir) return 0;

  const char sep = rt_path_separator();
  rt_dir_record *r = rt_dir_open(dir.c_str());
  if (!r) return 0;
  while (rt_dir_next(r)) {
    const std::string name = r->name;
    if (!starts_with(name, prefix)) continue;
    const std::string path = joined(dir, sep, name);
    EntryInfo e = entry_info(path);
    if (!e.exists || e.hidden) continue;
    // Only strictly older entries go: one from January 31 is 2 days old on February 2, so age 2
    // keeps it and age 1 does not.
    if (days_between(e.created, now) <= age) continue;
    // A link to a directory fits neither branch and stays where it is.
    if (e.is_dir && !e.is_link) {
      // The directory's own name and date decide; the files inside are not checked for prefix or
      // age.
      empty_and_remove(path);
    } else if (!e.is_dir) {
      remove_file(path);  // a link to a file goes, never what it names
    }
  }
  rt_dir_close(r);
  // Means the directory was walked, not that anything was deleted; single removals fail silently.
  return 1;
}

namespace {

// Each occurrence of the text as it stands replaced once.
std::string replace_each_once(const std::string &text, const std::string &search, const std::string &replacement) {
  std::string out;
  size_t from = 0;
  // The search goes on behind the occurrence in the original text, so inserted text is not
  // searched again: "banana" with "a" to "aa" gives "baanaanaa". The search must not be empty, or
  // the position would never advance; replace_all sees to that.
  for (size_t at; (at = text.find(search, from)) != std::string::npos; from = at + search.size()) {
    out.append(text, from, at - from);
    out += replacement;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

std::string replace_all(const std::string &text, const std::string &search, const std::string &replacement,
                        bool *changed) {
  if (changed) *changed = false;
  if (search.empty() || text.find(search) == std::string::npos) return text;
  if (changed) *changed = true;
  const std::string once = replace_each_once(text, search, replacement);
  // Repeating would never end here, because each replacement brings the search text back.
  if (replacement.find(search) != std::string::npos) return once;
  // A step that keeps the length changes the text at the first place where
  // search and replacement differ, always in the same direction, so the
  // steps end; one that shrinks it ends too, and growing stops at the limit.
  const size_t limit = 4 * (text.size() + 1) - 1 + (once.size() > text.size() ? once.size() - text.size() : 0);
  // Before the last place replaced there was no occurrence, so the next one
  // starts at most one search length before it.
  std::string out = text;
  size_t from = 0;
  for (size_t at; (at = out.find(search, from)) != std::string::npos;) {
    // Tested before the replacement, so the text never passes the limit. For "abbbbb" with "ab" to
    // "baa" the limit is 4 * 7 - 1 + 1 = 28, and the result stops at exactly 28 characters.
    if (out.size() - search.size() + replacement.size() > limit) break;
    out.replace(at, search.size(), replacement);
    // "aab" with "ab" to "b": the match at 1 leaves "ab" and the search resumes at 0, where the
    // new occurrence starts. The comparison keeps the unsigned subtraction from wrapping.
    from = at + 1 > search.size() ? at + 1 - search.size() : 0;
  }
  return out;
}

std::string key_intercept_call(int key) {
  auto quoted = [](char c) {
    std::string s;
    // A backslash goes before each character the script's string syntax would otherwise act on, so
    // the script receives the character itself.
    if (c == '\'' || c == '"' || c == '\\' || c == '`' || c == ':') s += '\\';
    s += c;
    return s;
  };
  if (key < 128) {
    const char c = static_cast<char>(key);
    const bool lower = c >= 'a' && c <= 'z';
    const char upper = lower ? static_cast<char>(c - 'a' + 'A') : c;
    // 'a' gives key_intercept(1, 'a', 2, 'A') and 'Q' gives key_intercept(1, 'Q', 0, 'Q').
    return "key_intercept(1, '" + quoted(c) + "', " + (lower ? "2" : "0") + ", '" + quoted(upper) + "')";
  }
  // Keys from 128 up travel as their decimal number with a leading 0 as the kind, such as '280'.
  return "key_intercept(0, '" + std::to_string(key) + "', 0, ' ')";
}

}  // namespace fw::app

extern "C" {

// The signed cast makes bytes above 127 negative on every system: 0xE9 gives -23. Null and empty
// text both give 0.
int char_to_int(const char *text) { return text ? static_cast<signed char>(text[0]) : 0; }

const char *int_to_ascii(int code) {
  char *buf = fw::app::state().ascii;
  // Only the low 8 bits count, so 321 gives "A" like 65, and 0 gives an empty string.
  buf[0] = static_cast<char>(code & 0xFF);
  buf[1] = '\0';
  return buf;
}

int get_current_key(void) { return fw::app::state().current_key; }

int cleanTempDirectory(const char *directory, const char *prefix, int age) {
  return fw::app::clean_temp_directory(directory, prefix, age, std::time(nullptr));
}

int listDirectory(const char *directory, const char *array) {
  if (!directory || !array) return 0;
  const std::string dir = directory;
  fw::app::EntryInfo self = fw::app::entry_info(dir.empty() ? "." : dir);
  if (!self.exists || !self.is_dir) return 0;
  rt_dir_record *r = rt_dir_open(directory);
  if (!r) return 0;
  const char sep = rt_path_separator();
  int occurrence = 0;
  while (rt_dir_next(r)) {
    const std::string name = r->name;
    fw::app::EntryInfo e = fw::app::entry_info(joined(dir, sep, name));
    if (r->is_dir || e.hidden) continue;
    // Occurrences start at 1 and the array is not cleared first, so older entries beyond the last
    // file stay. The stored path is joined with '/' on any system.
    sm_i_putfield(array, ++occurrence, joined(dir, '/', name).c_str());
  }
  rt_dir_close(r);
  return 1;
}

// Returns 0 when the list was read to its end and 1 on an ODBC failure, the reverse of
// listDirectory.
int getODBCDataSourceNames(const char *prefix, const char *array) {
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocEnv(&env))) return 1;
  SQLCHAR name[30], description[300];
  SQLSMALLINT name_length = 0, description_length = 0;
  const size_t prefix_length = prefix ? std::strlen(prefix) : 0;
  int occurrence = 0;
  SQLRETURN rc;
  while ((rc = SQLDataSources(env, SQL_FETCH_NEXT, name, sizeof name, &name_length, description,
                              sizeof description, &description_length)) != SQL_NO_DATA &&
         SQL_SUCCEEDED(rc)) {
    const char *driver = reinterpret_cast<const char *>(description);
    // The prefix is matched against the driver description, while the data source name is what
    // gets stored.
    if (prefix_length == 0 || std::strncmp(driver, prefix, prefix_length) == 0)
      sm_i_putfield(array ? array : "", ++occurrence, reinterpret_cast<const char *>(name));
  }
  SQLFreeEnv(env);
  return rc == SQL_NO_DATA ? 0 : 1;
}

int vyn_sleep(int milliseconds) {
  if (milliseconds > 0) rt_os_sleep_ms(milliseconds);
  return 0;
}

int vyn_WinHelp(const char *context) {
  std::string file(kHelpSize, '\0');
  int n = cfg_profile_string(kHelpSection, kHelpKey, kHelpMissing, file.data(), kHelpSize, kHelpIni);
  file.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (file.empty() || file == kHelpMissing) {
    sm_femsg(0, "Couldn't get HelpFile from ini file");
    return 0;
  }
  fw::app::open_help(file.c_str(), context ? std::atoi(context) : 0);
  return 0;
}

int xlate_memofield(const char *field, const char *search, const char *replacement) {
  if (!field || !search || !*search) return 0;
  const int length = sm_n_ww_length(field);
  if (length < 0) return -1;  // not a multi-line text
  // One extra byte leaves room for the terminating NUL; the text is then cut at the first NUL.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = sm_n_ww_read(field, text.data(), length + 1, 0);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  text.resize(std::strlen(text.c_str()));
  bool changed = false;
  std::string out = fw::app::replace_all(text, search, replacement ? replacement : "", &changed);
  if (!changed) return 0;
  // Cleared before writing, so that no lines of a longer old text remain behind a shorter result.
  sm_n_clear_array(field);
  sm_n_ww_write(field, out.c_str(), 0);
  return 0;
}

int app_key_hook(int key) {
  const int widget = sm_prop_id("@screen('@current')!@widget('@current')");
  auto memo = [widget](int property) -> std::string {
    if (widget <= 0) return "";
    const char *v = sm_prop_get_str(widget, property);
    return v ? v : "";
  };
  if (memo(PR_MEMO8) == "DETECT_CAPS_LOCK" && fw::app::caps_lock_on()) {
    sm_jwindow("(10,10)caps_lock_is_on");
    // Clearing the property shows the window once, until something sets the property again.
    sm_prop_set_str(widget, PR_MEMO8, "");
  }
  fw::app::state().current_key = key;
  const bool edit_key = key == KEY_BKSP || (key >= KEY_LARR && key <= KEY_UARR);
  if (key >= 128 && !edit_key) return key;
  // Discarded here, before the script call below, so the script never sees a refused quote or
  // percent sign.
  if ((key == '\'' || key == '%' || key == '"') && memo(PR_MEMO9) != "Y") return 0;
  // The call's result is ignored: the script can watch the key but not change or drop it through
  // its return value.
  if (memo(PR_MEMO1) == "QELVA") sm_vorlcall(fw::app::key_intercept_call(key).c_str());
  return key;
}

}  // extern "C"
