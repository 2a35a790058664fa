// Status bar of the Windows driver: the frame's status line on the common
// status bar control (subclassed) or on the driver's own class
// "zuvmessagetext", with its panes, colour runs and lock-key indicators.
// The plain rules (pane widths and edges, the colour-run list and the run
// changes of a status text) are in statusbar.cpp and run on every system;
// the window work in statusbar_win32.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct pi_status_seg;

extern "C" {

// Messages of the status bar window beyond the standard SB_ ones.
enum {
  MW_SBM_CLIENT_SIZE = 1124,     // client size less the shadow on each side
  MW_SBM_TEXT_EXTENT = 1125,     // extent of wParam characters of lParam's text
  MW_SBM_PREFERRED_SIZE = 1126,  // size for wParam characters (height high)
  MW_SBM_CLICK_COLUMN = 1127,    // mouse message high, text column low; 0 none
  MW_SBM_RUNS_DELETE = 1128,     // runs starting at or after column wParam go
  MW_SBM_RUN_INSERT = 1129,      // lParam a run, or 0: a default run at wParam
  MW_SBM_KINDS = 1135,           // lParam: wParam pane kinds
  MW_SBM_INIT = 1136             // lParam: mw_statusbar_init
};

// Style flags of the settings.
enum {
  MW_SB_SYSTEM_COLORS = 0x0001,
  MW_SB_NEAREST_COLORS = 0x0002,
  MW_SB_ETCHED_IN = 0x0100,
  MW_SB_EDGE_TOP = 0x0400,
  MW_SB_EDGE_BOTTOM = 0x0800,
  MW_SB_EDGE_LEFT = 0x1000,
  MW_SB_EDGE_RIGHT = 0x2000,
  MW_SB_EDGE_BITS = 0x3C00
};

// The control id of the frame's status bar.
enum { MW_STATUSBAR_ID = 0xE8FE };

// One colour run: from its start column to the next run's.
enum { MW_SB_TRANSPARENT = 1, MW_SB_OPAQUE = 2 };
enum { MW_SB_RUN_BTNTEXT = 1, MW_SB_RUN_NEAREST = 2 };
struct mw_sb_run {
  int16_t start;
  int16_t mode;   // MW_SB_TRANSPARENT or MW_SB_OPAQUE
  int16_t flags;  // MW_SB_RUN_ bits
  uint32_t text_color, back_color;
};

// The settings a status bar is made with (the ini section's values).
struct mw_statusbar_settings {
  uint32_t back, highlight, shadow, text;
  void *palette;
  int16_t height;        // -1: from the font
  int16_t shadow_width;
  uint16_t style;        // MW_SB_ bits
  const char *font;      // font name and size, as the setup gives it
  const char *initial_text;  // or null
};

// What message 1136 carries: the settings and the procedure the bar had
// before (null in the own class).
struct mw_statusbar_init {
  const mw_statusbar_settings *settings;
  void *previous;
};

// The indicator text of a lock-key kind (5 to 8), else null.
const char *mw_statusbar_indicator(int kind);
// A pane's width: indicator kinds take their text's width + 6, others
// chars x ((average + maximum character width) / 2) + 6.
int mw_statusbar_pane_width(int kind, int chars, int indicator_width, int ave_char, int max_char);

// One section as the layout sees it.
struct mw_sb_pane {
  int kind;
  int width;  // pixels (mw_statusbar_pane_width)
};
// The right edges of the panes (mw_statusbar_layout's arithmetic): the
// sections before the message section from the left, the others from the
// right end, the message section taking what is left between. client_left
// and client_right: the bar's client rectangle; border: the vertical border
// (SB_GETBORDERS' second value); grip: the bar has the sizing grip;
// scroll_width: the width of a vertical scroll bar.
void mw_statusbar_edges(const mw_sb_pane *panes, int count, int client_left, int client_right, int border, int gap,
                        int grip, int scroll_width, int *edges);

// ---- Win32 ----
// The bar on the frame (frame window, settings or null: those of an
// existing bar); the bar, or null.
void *mw_statusbar_create(void *frame, const mw_statusbar_settings *settings);
// Reads the ini section and makes the frame's bar (start-up).
void mw_statusbar_start(void);
int mw_statusbar_register_class(void *instance);
void mw_statusbar_set_font(void *bar, const char *spec);
// Fits the bar and the MDI client to the frame; 0 when there is no bar or
// the frame is iconic (nothing done).
int mw_statusbar_fit(void);
void mw_statusbar_layout(int refresh);
void mw_statusbar_lock_key(int vk);
// The three lock-key indicators together.
void mw_statusbar_lock_keys(void);
int mw_statusbar_draw_item(void *draw_item);
// Ops 0x0900, 0x0901 (with a form record) and 0x0902.
int mw_status_set(void *data, int arg);
int mw_status_sync(void *data, int arg);
int mw_status_layout(void *data, int arg);
// The status-line font (property of the frame).
int mw_status_font_set(const char *spec);
// The bar's procedure-wide state back to the start (clean-up and tests).
void mw_status_layout_free(void);

}  // extern "C"

namespace fw::mswin {

// The colour runs of a bar, sorted by start column.
struct StatusRuns {
  std::vector<mw_sb_run> runs;

  // Inserts in column order; a run at the same column is replaced.
  int insert(const mw_sb_run &run);
  // Every run that starts at or after the column goes.
  void delete_from(int column);
  // Runs from the column on give way to one default run there.
  void reset(int column);
  // The index of the last run that starts at or before the column (0 when
  // none does); -1 with no runs.
  int run_at(int column) const;
};
// The default run: transparent, the button-text colour.
mw_sb_run status_default_run(int column);

// One change of a status text's runs, as its message carries it.
struct StatusRunChange {
  int message;     // MW_SBM_RUNS_DELETE or MW_SBM_RUN_INSERT
  int column;
  bool has_run;    // an insert with a run (else a reset to the default)
  mw_sb_run run;
};
// The colours of an attribute: true with both colours when both of its
// colour texts are r/g/b texts.
using StatusColorFn = bool (*)(uint32_t attribute, uint32_t *text, uint32_t *back, void *context);
// The run changes of a status text (the status op's steps 3 and 4): every
// segment that reaches the first changed column resets (attribute 7 or no
// r/g/b colours) or inserts its run, and runs from the text's length on go.
// The runs from the first segment sent on are deleted first, so that a
// boundary the text no longer has leaves no colour behind.
std::vector<StatusRunChange> status_run_changes(const pi_status_seg *segments, int count, int first_changed,
                                                int length, StatusColorFn colors, void *context);
// Applies one change to a run list as the window does.
void status_apply_change(StatusRuns &runs, const StatusRunChange &change);

}  // namespace fw::mswin
