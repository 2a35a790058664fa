// The application's installed functions and database engines.
#include "app/app.h"

namespace {
// PENDING: database manager engine support entries (the built-in engine and
// ODBC); until they land the table is empty.
const app_engine_row kEngines[] = {{nullptr, nullptr, 0, nullptr}};
}

extern "C" {
const app_engine_row *app_db_engines(void) { return kEngines; }
int app_install_functions(void) { return 0; }
}
