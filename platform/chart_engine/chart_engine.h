// The chart engine's entry table. Charts are drawn by an engine that the
// program reaches by ordinal only; the engine installed behind the table is
// either the real one of this folder or, in tests, a recording one.
#pragma once

#include <string>
#include <vector>

extern "C" {

enum { CHART_ORDINALS = 181 };

// Ordinals the program calls.
enum chart_ordinal {
  CHO_3D_APPEAR = 2, CHO_3D_PIE = 3, CHO_AXIS_APPEAR = 4, CHO_AXIS_LABEL = 5, CHO_AXIS_SCALE = 6,
  CHO_AXIS_TYPE = 7, CHO_BEGIN = 8, CHO_CHART_APPEAR = 10, CHO_CHART_TYPE = 11, CHO_DATA = 12,
  CHO_DATA_APPEAR = 13, CHO_DATA_VALUES = 17, CHO_DEVICE = 18, CHO_DRAW = 20, CHO_END = 21,
  CHO_LEGEND = 27, CHO_LEGEND_APPEAR = 28, CHO_LEGEND_LABELS = 29, CHO_LEGEND_STYLE = 30,
  CHO_OPEN = 31, CHO_PIE_APPEAR = 32, CHO_PIE_SEGMENT = 34, CHO_SAVE = 36, CHO_TEXT_FONT = 41,
  CHO_TEXT_JUST = 42, CHO_TEXT_LINE = 43, CHO_TEXT_SIZE = 45, CHO_TICK_MARK = 46,
  CHO_TEXT_FACE = 50, CHO_WIN_DEVICE = 53, CHO_R_CHART_APPEAR = 62, CHO_GET_FONT = 85, CHO_GET_TEXT_JUST = 86,
  CHO_NEW = 99, CHO_COLOR_SLOT = 141, CHO_COLOR_INDEX = 143, CHO_TICK_NUM_FORMAT = 150,
  CHO_TICK_CHARS = 152, CHO_TICK_TYPE = 154, CHO_PIE_LABELS = 160, CHO_PIE_LABEL_TYPE = 162,
  CHO_EXPORT_METAFILE = 166,
  CHO_ASPECT = 172, CHO_IMAGE_INTERLACE = 177, CHO_EXPORT_GIF_MAP = 178, CHO_IMAGE_SIZE = 179,
  CHO_IMAGE_TRANSPARENCY = 180
};

// One argument: an integer, a single-precision real, a text, an
// out-parameter the engine fills, or a block of bytes the engine reads
// (`s` points at it; its layout is the entry's).
enum chart_arg_kind { CA_INT, CA_REAL, CA_TEXT, CA_OUT, CA_BLOCK };
struct chart_arg {
  int kind;
  long i;
  double d;
  const char *s;
  long *out;
};

// The block "WinDevice" takes: three 32-bit words, the kind (2: a Windows
// device context) and that device context twice.
enum { CHART_DEVICE_WIN_DC = 2 };

typedef int (*chart_entry_fn)(const chart_arg *args, int count);
struct chart_engine {
  const char *name;
  chart_entry_fn entries[CHART_ORDINALS];
};

// Installs the engine behind the table (null: none) and gives the one before.
const chart_engine *chart_engine_install(const chart_engine *engine);
const chart_engine *chart_engine_current(void);
// Calls one entry; -1 when no engine is installed or it lacks the entry.
int chart_engine_invoke(int ordinal, const chart_arg *args, int count);

// The real engine. Begin reads "grafcap" from the folder in the environment
// variable IPT: it names the devices the engine draws on.
const chart_engine *chart_real_engine(void);

// The engine the program starts with: the real one linked in, or on Windows
// the entries of libsti32.dll (beside the program) taken by ordinal; null
// when the library cannot be loaded.
const chart_engine *chart_default_engine(void);

// The recording engine: logs each call as `ordinal(arg,...)`, texts quoted,
// out-parameters as `&`; answers 0, the font 1/0/1, justification 1/1,
// colour indexes from 20 up and a background of 5.
const chart_engine *chart_recording_engine(void);

}  // extern "C"

namespace fw::chart {
std::vector<std::string> &recorded_calls();
// The next call of `ordinal` answers `result` (recording engine).
void record_answer(int ordinal, int result);
void recording_reset();
// Forgets the real engine's state (tests).
void real_engine_reset();
}  // namespace fw::chart
