// The headless model driver: a driver entry with no windows at all, for
// tests and for running an application without a display. It takes its
// input from a file of commands (FW_PI_INPUT), one a line:
//   key NAME     a logical key by its name ("EXIT", "PF3", "Ctrl-A" ...)
//   type TEXT    the characters of TEXT, as typed
//   ctrl TEXT    a control string to run (a control-string packet)
//   activate NAME the form of the window named NAME is activated (a
//                goto-form packet)
//   dump [LABEL] one JSON object a line to FW_PI_DUMP: label, step, beeps,
//                and forms, the windows bottom to top: {name, title, x, y,
//                width, height, cell [width, height], shown, active (the
//                form last enabled), options, fg, bg, labels {text, x, y,
//                width, height}, boxes {kind, x, y, end_x, end_y, title,
//                cards, top_card, charts_drawn}, picture (rows of the client
//                area: texts at their cells, box edges as + - |), widgets
//                {field, element, kind, x, y, width, height, text, state,
//                selected, attr, hidden, enabled, items, top, and lines for a
//                widget that shows all occurrences}; text, lines and top are
//                the driver's own copies, as the ops left them
//   click FIELD [OCC] [double] [button N]   a press and release over a widget
//   goto FIELD OCC [OFFSET], put FIELD OCC TEXT, scroll FIELD TOP
//   choose FIELD OCC...  the user selects these occurrences of a list (a
//                list-selection packet)
//   colclick FIELD       a click on a grid column's header
//   dragcol FIELD COLUMN the column dragged onto display column COLUMN
//   colwidth FIELD WIDTH the column given a new width
//   resize NAME WIDTH HEIGHT  the user sizes the window named NAME: its
//                client area becomes WIDTH by HEIGHT driver units and the
//                layer resizes its objects, lays them out and syncs the view
//   move NAME X Y        the user moves the window named NAME
// Measured widget sizes are their cells times the cell, unless
// FW_PI_MODEL_SIZES widens a kind: "KIND:+COLUMNS", comma-separated ("9:+20"
// makes text widgets 20 cells wider).
// Blank lines and lines starting with "#" are skipped. A blocking event
// step runs lines up to the first that queues input; a polling step runs
// none; a blocking step while the timer runs waits for the timer. A bad
// line ends the run ("model input line N: ...", status 3), and so does input
// that runs out while the engine waits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct fld_element;
struct scr_record;

extern "C" {
int pi_model_driver(int op, int arg, void *data);
}

namespace fw::pi::model {

// A form window: where it is, what it shows.
struct Window {
  void *form = nullptr;  // the presentation form record
  int handle = 0;
  std::string name, title, fg, bg;
  int x = 0, y = 0, width = 0, height = 0;
  int asked_width = 0, asked_height = 0;
  int scroll_x = 0, scroll_y = 0;
  bool shown = false;
  uint32_t options = 0;  // the window-option bits of the last style op
};

// A field widget: made by WIDGET_CREATE on an element record, which holds
// it as its driver record from FIELD_ATTACH on.
struct FieldWidget {
  void *record = nullptr;  // the presentation element record
  int kind = 0;
  int width = 0, height = 0;
  bool created = false;
  int top = 0;                        // first occurrence shown (from 0)
  std::vector<int> selected;          // occurrences set by SET_STATE (from 1)
  std::vector<std::string> items;     // an option menu's items
  std::string text;                   // the element's text as the driver was told it
  bool text_known = false;
  std::vector<std::string> lines;     // a widget that shows all occurrences: its lines (from 1)
  std::vector<int> chosen;            // occurrences a "choose" line picked, until the layer takes them
  uint32_t attr = 0;                  // the attribute the widget was last painted with
  bool enabled = true;
  int placed_length = 0;
  // Where the layer moved the window (WIDGET_SET_POS); until then the
  // widget sits at its node's place and its element's cell.
  bool moved = false;
  int x = 0, y = 0;
  // The text selection the user made in the widget (mark, or the layer's
  // SEL_SET): lines from 0, columns from 0, the end column exclusive.
  bool has_selection = false;
  int sel_start_line = 0, sel_start_column = 0, sel_end_line = 0, sel_end_column = 0;
  uint32_t sel_start_offset = 0, sel_end_offset = 0;
};

// Where the driver was last asked to put the caret.
struct Caret {
  void *record = nullptr;  // the element record, null before the first request
  int occurrence = 0, column = 0;
  bool visible = true;
};

// The model's own state; the driver context points at it once INIT ran.
struct State {
  bool initialised = false;
  bool ending = false;         // TERM was sent
  std::FILE *input = nullptr;  // FW_PI_INPUT, opened at the first blocking step
  bool input_opened = false;
  long line = 0;               // lines read so far
  std::FILE *dump = nullptr;   // FW_PI_DUMP, opened at the first dump
  long steps = 0;              // blocking event steps answered
  long beeps = 0;
  bool timer_running = false;
  uint32_t timer_deadline = 0;  // OS clock, milliseconds
  std::vector<std::unique_ptr<Window>> windows;  // in the order they were made
  Window *active = nullptr;                       // the form last enabled
  std::vector<std::unique_ptr<FieldWidget>> widgets;  // attached element records
  int next_handle = 0;
  Caret caret;
  int wait_cursor = 0;
  int splitters = 0;        // driver splitters made and not destroyed
  std::string clipboard;   // what `clip` put there or CLIP_COPY copied
  std::string dropped;     // the text of the last `drop`
  std::vector<char *> texts_out;  // texts handed to the layer, until it frees them
};

State &state();
// Closes the files and forgets everything; used by tests.
void reset();

// Runs input lines up to the first that queues input; false when the input
// is at its end.
bool run_input_lines();
// Appends the dump line of a label.
void write_dump(const std::string &label);
// The form ops; *handled false for an op that is none of them.
int forms_op(int op, int arg, void *data, bool *handled);
// The field widget ops; *handled false for an op that is none of them.
int widgets_op(int op, int arg, void *data, bool *handled);
// The field widgets of a form window as a JSON array.
std::string widgets_json(const Window &window);
// The caret as the driver last placed it, or null.
std::string caret_json();
// The windows as a JSON array, bottom to top.
std::string forms_json();
std::string json_string(const std::string &text);
// The input line being run is bad: its number and what is wrong, status 3.
[[noreturn]] void bad_line(const std::string &what);
// A number of an input line (a bad line when it is none).
int number(const std::string &text);
// The words of a text.
std::vector<std::string> words_of(const std::string &text);
// The element of the current screen's field that shows an occurrence (the
// first element for a field that shows all of them); a bad line when the
// screen has no such field.
fld_element *element_of(const std::string &name, int occurrence, scr_record **screen);
// The columns FW_PI_MODEL_SIZES adds to the measured width of a widget kind
// ("KIND:+COLUMNS", comma-separated); 0 for a kind it does not name.
int widened_columns(int kind);
// Ends the run: the message on the error output, status 3.
[[noreturn]] void fail(const std::string &message);

// A form's client area as rows of characters, one a cell.
using Picture = std::vector<std::string>;
// Paints into a window's picture; the cell size is the form's.
using PicturePainter = void (*)(const Window &window, Picture &picture, int cell_width, int cell_height);
// Painters run after the boxes and labels are drawn, in the order added.
std::vector<PicturePainter> &picture_painters();
// Writes a text into the picture at a cell, clipped to the picture.
void picture_put(Picture &picture, int row, int column, const std::string &text);
// The label, box, area, chart and tab-deck ops; *handled false for others.
int objects_op(int op, int arg, void *data, bool *handled);
// The window's labels, boxes and picture as JSON members (",name:value"...).
std::string objects_json(const Window &window);
// Forgets every label, box and area.
void objects_reset();
// The clipboard, selection and dropped-text ops; *handled false for others.
int edit_op(int op, int arg, void *data, bool *handled);
// Input lines clip, mark, edit and drop; false for another command. *queued
// tells whether the line queued input.
bool edit_line(const std::string &command, const std::string &rest, bool *queued);
// The message dialog and status bar ops; *handled false for others.
int messages_op(int op, int arg, void *data, bool *handled);
void messages_reset();
// The status text and the message shown as JSON members.
std::string messages_json();
// An `answer` line: queues the key of the button named (a bad line when no
// message is shown).
bool answer_line(const std::string &rest);
// The menu and toolbar ops; *handled false for others.
int menus_op(int op, int arg, void *data, bool *handled);
void menus_reset();
// The menu bar, the popup shown and the toolbar as JSON members.
std::string menus_json();
// Input lines menu and popup; false for another command.
bool menu_line(const std::string &command, const std::string &rest, bool *queued);
// The widget's selection as a JSON member (",\"selection\":[...]"), or empty.
std::string selection_json(const FieldWidget &widget);

}  // namespace fw::pi::model
