// Control strings: the action bound to a logical key, per screen and
// application-wide, and the built-in control functions.
#pragma once

struct scr_record;
struct cfile;

extern "C" {

// One binding. `string` is a heap block holding the control string, a NUL
// and optionally the label and a NUL; `label` points into it.
struct exe_ctrl_entry {
  int key;  // 0 ends a table
  char *label;
  char *string;
};

// A screen's table: an owner pointer, then the entries and a terminator.
struct exe_ctrl_table {
  void *owner;
  exe_ctrl_entry entries[1];
};

// The string bound to a key in the application-wide table (flag set) or the
// current screen's table; null when none.
char *sm_getjctrl(int key, int app_wide);
// Binds without a label; an empty or null string removes the binding.
// 0, or -5 when out of memory or too long.
int sm_putjctrl(int key, const char *string, int app_wide);
int exe_put_ctrl(scr_record *screen, int key, const char *label, const char *string, int app_wide);
int exe_set_screen_ctrl(scr_record *screen, int key, const char *string);
int exe_set_screen_ctrl_labelled(scr_record *screen, int key, const char *label, const char *string);
// Current screen's table first, then the application-wide table.
char *exe_find_ctrl(int key);
// The application-wide table (ended by key 0), null when there is none.
const exe_ctrl_entry *exe_app_ctrls(void);
char *exe_screen_ctrl(scr_record *screen, int key);
exe_ctrl_entry *exe_ctrl_lookup(exe_ctrl_entry *entries, int key);
// With a packed SMINICTRL list binds every item; with null empties the
// application-wide table. Both reset the form stack and the exit level.
int exe_init_ctrls_from(const char *packed);
// Reads a screen file's control-string record into the current screen.
int exe_load_screen_ctrls(cfile *stream, int n);
void exe_free_ctrls(void *table);
// Frees the screen's control-string table, when it has one, and leaves the
// screen without one.
void exe_ctrl_table_free(scr_record *screen);

void exe_run_ctrl_string(const char *text);
// Calls the function a "^" control string names (the whole text, its name
// first): a control function, a prototyped function or a script procedure.
int exe_call_ctrl_func(const char *text);
int sm_jwindow(const char *text);
int exe_raise_sibling(const char *text);
// Copies a result table after "(" into out (257 bytes); the text after the
// closing parenthesis.
const char *exe_ctrl_table_copy(const char *text, char *out);
// Selects the entry for a result; 1 when found (the table text is replaced by
// the entry's text), 0 when none matches.
int exe_ctrl_select(char *table, int result);

// Built-in control functions.
int km_gotop(const char *text);
int km_exit(const char *text);
int km_keys(const char *text);
int km_appclose(void);
int km_mnutogl(const char *text);
int km_goform(const char *text);
int km_system(const char *text);
}

#include <string>
#include <utility>
#include <vector>
namespace fw::exe {
// A text as one single-quoted shell word.
std::string shell_quote(const std::string &word);
// A shell command colon-expanded for running: no value is in its text; each
// is named there by an environment variable (shell_value_name), which
// run_shell_command sets while the command runs. A value in the script of
// "sh -c" reaches that shell as the variable too, so the author's quoted
// script stays one argument and the value stays data. `error` is the message
// number of a refused value (else 0).
struct ShellCommand {
  std::string text;
  std::vector<std::string> values;
  int error = 0;
};
ShellCommand expand_shell_command(const char *command, int field = 0, int occurrence = 0);
// Its values put into the environment for the life of the object, and
// taken out again after.
class ShellValues {
 public:
  explicit ShellValues(const std::vector<std::string> &values);
  ~ShellValues();
  ShellValues(const ShellValues &) = delete;
  ShellValues &operator=(const ShellValues &) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;  // name, the value before ("\1" for none)
};
// Runs it with sm_shell (wait as there), its values in the environment.
int run_shell_command(const ShellCommand &command, int wait);
}  // namespace fw::exe
