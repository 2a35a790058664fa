// Statement execution: the statement kinds that write the database.
#pragma once

#include "dbms/sqlengine/trn_internal.h"

// Runs the prepared body of `st` (host values already bound); sets the
// engine error code.
int trn_execute_body(trn_statement *st);
// Closes the cursors a statement holds (its FROM items and sorted result).
void trn_close_cursors_of(trn_statement *st);
// The same for every statement on the database (before it closes).
void trn_close_statement_cursors(trn_database *db);
