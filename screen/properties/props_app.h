// Application properties: the engine-wide state behind the application
// object's properties.
#pragma once

#include <cstdint>

extern "C" {
// Stores the command-line arguments for argc and argv (the presentation
// set-up calls it with what it received).
void prop_set_args(int *argc, char ***argv);
// The code set in use: the one set through the property, else derived once
// from the ANSI code page.
int prop_codeset(void);
// The fill character (a blank unless set; 0 for none).
int prop_fill_character(void);
void prop_set_xml_import_error(int value);
// The engine's version text as start-up records it.
void prop_set_version(const char *text);
uint32_t prop_behaviour_flags(void);
uint32_t prop_compat_flags(void);
// Nonzero while one of the engine's own nested windows holds the input.
int prop_modal_input_state(void);
// Whether the session may end (1) when the system asks, and the end itself.
int rt_query_end_session(int ending, int logoff);
int rt_end_session(int ending, int logoff);
}

namespace fw::props {
// 874 stays, 1250-1258 become 2250-2258, anything else 2252.
int codeset_from_code_page(int page);
// Forgets the application state (tests).
void app_reset();
}  // namespace fw::props
