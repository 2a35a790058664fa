// Application function list: the database engine table, the application's
// installed functions and its keystroke hook.
#pragma once
extern "C" {
struct app_engine_row {
  const char *name;  // null ends the table
  void *support;
  int integer;
  const char *text;
};
const struct app_engine_row *app_db_engines(void);
// Installs the placeholder rows, the prototyped functions and the keystroke
// hook; later calls return at once. 0.
int app_install_functions(void);

// Placeholders of the common function kinds: they do nothing and return 0.
int sdummy(const char *screen, int context);
int gdummy(const char *group, int context);
int fdummy(int field, char *text, int occurrence, int context);
int cddummy(int card, int context);
int grdummy(int field, int occurrence, int context);
int cdummy(const char *text);
int pdummy(int value);

// The application's prototyped functions.
int char_to_int(const char *text);
int cleanTempDirectory(const char *directory, const char *prefix, int age);
int get_current_key(void);
int getODBCDataSourceNames(const char *prefix, const char *array);
double getScreenHeight(int window);
double getScreenWidth(int window);
const char *int_to_ascii(int code);
int listDirectory(const char *directory, const char *array);
int vyn_sleep(int milliseconds);
int vyn_WinHelp(const char *context);
int setWindowPos(int window, int width, int height);
int showWindow(int window, int command);
int xlate_memofield(const char *field, const char *search, const char *replacement);
// The key-change hook: the key to use, or 0 to discard it.
int app_key_hook(int key);
}
