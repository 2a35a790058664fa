// Help from the window driver: the help hook (Windows Help, or HTML Help for
// compiled HTML help files) and the documentation index.
#pragma once

#ifdef _WIN32
#define MW_HELP_EXPORT __declspec(dllexport)
#else
#define MW_HELP_EXPORT
#endif

extern "C" {

// Help on a topic (null or "  ": the help file's contents); 0 when help was
// shown, -1 without a help file, without HTML Help, or when the call failed.
// Exported by the program, for extensions that show help the engine's way.
MW_HELP_EXPORT int sm_mw_winhelp_hook(const char *topic);
// The documentation index op (data: the presentation layer's help request);
// always 0.
int mw_help_index(void *data, int arg);

// Help engines.
enum { MW_HELP_UNDECIDED = 0, MW_HELP_WINHELP = 1, MW_HELP_HTML = 2, MW_HELP_NONE = 3 };

}

namespace fw::mswin {

// 1 when the help file name has ".chm" (any case) followed by its end, ">"
// or ":" (a compiled HTML help file, maybe with a window or topic after it).
bool help_is_html_file(const char *name);

// What a topic asks for: the contents, a context number or a keyword.
struct HelpRequest {
  enum Kind { kContents, kContext, kKeyword } kind;
  long number;       // kContext
  const char *text;  // kKeyword: the topic itself
};
HelpRequest help_request(const char *topic);
// The commands and data of each engine for a request.
unsigned help_winhelp_command(const HelpRequest &r);
unsigned help_html_command(const HelpRequest &r);

// The help engine decided so far (MW_HELP_*).
int help_engine(void);
// Back to the undecided engine; "hhctrl.ocx" is then looked for in the
// given folder (null: the system directory). For tests.
void help_reset(const char *system_dir);

}  // namespace fw::mswin
