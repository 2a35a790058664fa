// Application function list.
#pragma once
extern "C" {
struct app_engine_row {
  const char *name;  // null ends the table
  void *support;
  int integer;
  const char *text;
};
const struct app_engine_row *app_db_engines(void);
int app_install_functions(void);
}
