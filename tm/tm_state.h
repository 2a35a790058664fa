// Transaction manager state: the one process-wide record of the manager.
//
// Everything runs on the one engine thread; a command issued while another
// runs fails as busy, so the command state below has one copy.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dbms/java_natives.h"
#include "tm/tm_records.h"

struct tm_delta_iter;

namespace fw::tm {

constexpr int kStackSlots = 31;  // model-event stack, circular
constexpr int kMaxDepth = 80;    // levels below the start a traversal list may reach
constexpr int kTextMax = 255;    // longest key text the application interface hands out

// The TM error log: its settings, the open file and the read-back state.
struct ErrorLog {
  std::string file;            // log file name; empty: nothing is logged
  int keep = 0;                // TM_ERR_KEEP: a new command does not delete the file
  int suppress = 0;            // records of this severity and below are not written (0: none)
  int close_after_write = 0;   // close the file after each record
  FILE *fp = nullptr;          // the open file
  int open_for = 0;            // 0 closed, 1 appending, 2 reading
  int last_read = 0;           // number of the record last read, 0 none
  int first_in_file = 0;       // number of the file's first record, 0 not read yet
  std::vector<char> caller;    // read-back buffers; their size is their capacity
  std::vector<char> text;
  std::vector<char> user;
  int last_severity = -1;      // severity of the record last read
  int status = 0;              // status of the last log failure (1-15)
  int next_record = 1;         // number the next record written gets
};

// State of the running command, kept between its steps.
struct CommandState {
  bool busy = false;             // a command passed its mode check and runs
  bool fetching = false;         // SELECT, VIEW, FETCH, VALIDATE_LINK, CONTINUE run
  bool saving = false;           // the save steps run
  bool cancelled = false;        // a close was answered with TM_EXIT_ACTION
  char command_tv[32] = {};      // table view named in the command, empty when none
  char sv_owner[32] = {};        // table view whose server views are walked
  bool validate_link = false;    // VALIDATE_TV on a table view that hangs on a server link
  int first_count_pending = 0;   // row counting of the fetching verbs
  int at_start = 0;
  int row_count = 0;
  int last_count = 0;
  int empty_level = -1;          // level of the first table view whose select found no rows
  int sync_verb = 0;             // array synchronisation of the walk
  int sync_count = 0;
  int sync_wrap_seen = 0;
  int sync_array_seen = 0;
  int list_level = 0;            // level of the current entry of the table-view list
  int clear_no_select = 1;       // an empty select clears the select widgets below
  int synchronization = 1;       // join each table view's arrays before the walk
  int sync_clear_done = 0;       // a synchronised clear ran for this table view of a CLEAR walk
  int mode_error = 0;            // the failed mode change that ends the command
  bool mode_changed = false;     // this command changed the mode
};

// Working state of the common transaction model between its events.
struct CommonModel {
  char sel_cursor[32] = {};        // TM_SV_SELECT_CURSOR, copied in and back at every call
  char save_cursor[32] = {};       // TM_SAVE_CURSOR, the same
  bool save_begun = false;         // between PRE_SAVE/PRE_CLOSE and their POST_ event
  bool post2_due = false;          // a discard, commit or partial save asks for POST_SAVE2
  bool post2_saved = false;        // and it was a commit or partial save, not a discard
  bool save_declared = false;      // a save statement is declared on the save cursor
  int last_kind = 0;               // generator kind of the last declared save statement
  const void *last_tv = nullptr;   // and its table view
  bool default_cursor_taken = true;
  int next_cursor_number = 0;      // where the search for a free cursor name starts
};

// A named integer of the transaction models; the name is the caller's pointer.
struct NamedInt {
  const char *name;
  int value;
};

struct State {
  // Transactions.
  tm_transaction *transactions = nullptr;  // newest first
  tm_transaction *current = nullptr;       // the current transaction, null when none
  int cancel_on_discard = 1;               // TM_CANCEL_ON_DISCARD (kept, not acted on)
  // Model-event stack: a free slot holds 0.
  int stack[kStackSlots] = {};
  int stack_top = 0;                       // slot of the last code pushed
  // Reports.
  ErrorLog log;
  // The running command.
  CommandState command;
  CommonModel common;
  // Named integers of the transaction models.
  std::vector<NamedInt> named_ints;
  // Before images and change tracking.
  int tracking = 1;                  // change tracking enabled: images are taken
  int suppress_range = 0;            // range reports of the screen manager ignored
  int save_backward = 0;             // SAVE iterators walk the images newest first
  int old_bi_context = 0;            // lookups use the current screen and table view
  tm_delta_iter *deltas = nullptr;   // open SAVE iterators
  unsigned char delta_counter = 0;   // number of the next iterator's name (8 bits)
  std::string bi_results[8];         // rotating results of the lookups (never cut)
  int next_bi_result = 0;
  std::string source_text;           // the last supplying text of a relation
  std::string vcv_expression;        // the last version-column expression
  // The Java host our natives were registered with.
  jvm_host_record java_host{};
  // The script functions went to the registry (once; a registry cleared for
  // tests gets them again after a reset).
  bool functions_installed = false;
};

State &state();
// Frees every transaction and record, closes the log and puts the defaults
// back (tests). Objects keep their tag-7 nodes: tests close their screens first.
void reset();

}  // namespace fw::tm
