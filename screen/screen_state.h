// The screen objects' process-wide state, the property API's included: one
// object, its parts each commented. The property hook slots
// (prop_db_count_hook ...) and the default occurrence store stay slots of
// their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/colour_tables.h"
#include "screen/fonts.h"
#include "screen/form_readers.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/resident_forms.h"

namespace fw::screen {

// Fonts (fonts.cpp).
struct FontState {
  obj_font_record *first = nullptr;  // most recently used first
  int32_t counter = 0;               // last handle given
  int app_default = 0;               // the application's default font, made on first use
};

// Object ids (object_ids.cpp).
struct IdState {
  obj_id_record *lists[3] = {nullptr, nullptr, nullptr};  // most recently found first
  int counters[3] = {0, 0, 0};                            // last id handed out
  obj_id_record app[3];                                   // the application, per space
  obj_id_record mail[3];                                  // the mail system, once registered
  void *mail_object = nullptr;                            // the mail system's kind-5 record
  IdState() {
    for (int s = 0; s < 3; ++s) {
      app[s] = {nullptr, nullptr, s, PR_APPLICATION, OBJ_APPLICATION, nullptr, nullptr};
      mail[s] = {nullptr, nullptr, s, PR_MAIL_SYSTEM, OBJ_MAIL, nullptr, nullptr};
    }
  }
};

// Resident screens (resident_forms.cpp).
struct ResidentState {
  ffile_resident_node *list = nullptr;  // newest first
  ffile_resident_node *last = nullptr;  // the node the last lookup found
  std::vector<ffile_memory_form> table;  // sorted by name
};

// Synchronised groups being collected (sync_tview.cpp).
struct CollectState {
  std::vector<fld_record *> fields;
  grp_sync *group = nullptr;  // the first group a collected array belongs to
};

// The property registry (properties/property_registry.cpp).
struct PropRegistry {
  prop_module_slot slots[PROP_MODULE_SLOTS];  // registered modules
  prop_dispatch_entry *rows = nullptr;  // dispatch array: `count` rows and a zero row
  size_t count = 0;                     // rows in use
  bool sorted = true;                   // cleared by every registration
  int last_error = 0;                   // of the last access
};

// Application properties (properties/props_app.cpp).
struct AppProps {
  uint32_t behaviour = 0;       // behaviour flag word
  int argc = 0;                 // arguments as the presentation set-up got them
  std::vector<std::string> argv;
  int menu_idle_timeout = -1;   // menus never time out
  std::string query_end;        // queryendsession procedure; empty when unset
  std::string end;              // endsession procedure
  bool have_provider = false;   // provider_url read or set once
  std::string provider_url;
  int codeset = 9999;           // 9999 until set or derived
  int fill_character = 32;
  int xml_import_error = 0;
  std::string version;          // recorded by start-up
  std::string msg_text;         // the last message text read
};

// Presentation properties (properties/props_pi.cpp).
struct PiProps {
  int message_box_width = 240;  // width of message boxes in display units
};

struct State {
  ColourTables colours;               // what the colour file gave
  FontState fonts;         // the fonts in use
  IdState ids;             // object ids handed out, per id space
  ResidentState resident;  // screens kept in memory
  CollectState collect;    // the arrays a synchronised group is being built from
  PropRegistry registry;   // the property modules and their dispatch rows
  AppProps app;            // the application properties
  PiProps pi;              // presentation properties the engine keeps
  uint64_t name_reads = 0; // object names read by the name look-ups and default names
};

State &state();
// Puts the screen objects and the property API back as the program starts
// (tests): frees fonts, ids, resident screens, colour tables; the property
// modules must register again.
void reset_state();

}  // namespace fw::screen
