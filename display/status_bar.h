// Character display: the status bar, the status line divided into sections.
// A presentation driver reads the current bar (sbar_current) to draw its own.
#pragma once

#include <string>
#include <vector>

// Section kinds.
enum {
  SBS_MSGLINE = 0,       // the message section: one, first, takes what the others leave
  SBS_TEXT = 1,          // plain text
  SBS_SEPARATOR = 2,
  SBS_SYSTEM_TIME = 3,   // a clock, by its date format
  SBS_ELAPSED_TIME = 4,  // time since the section was made, by its format
  SBS_OVERLAY = 5,       // "OVR" in overwrite mode
  SBS_CAPS = 6,
  SBS_NUM = 7,
  SBS_SCROLL = 8
};

struct sbar_section {
  int width = 0;          // columns wanted; -1 for the message section
  int kind = 0;           // SBS_*
  bool has_text = false;  // the section keeps a text of its own
  std::string text;       // that text (written at its column 0)
  std::string format;     // date format of the clock kinds
  int last_col = 0;       // laid out: its last column; negative: the bar's last column
  long start_time = 0;    // elapsed-time kind: when it was made (seconds)
};

struct sbar_bar {
  std::vector<sbar_section> sections;  // left to right; their count is at most 255
  int kind_map[9];                     // per kind its section's index, -1 none
  int width = 0;                       // columns: screen columns - 1, 255 under a driver
};

extern "C" {
// The current bar, null when there is none.
sbar_bar *sbar_current(void);
}
