// The entry table and the recording engine that tests install behind it.
#include <cstdio>
#include <map>
#include <utility>

#include "platform/chart_engine/chart_engine.h"

namespace {

// Routes chart calls by ordinal to whichever engine is installed, and supplies an engine that
// writes each call down as text. One pointer holds the installed engine and one Recording holds
// the calls and prepared answers, both shared by the whole program without locking. Installing and
// resetting the recording are separate steps.
const chart_engine *g_installed = nullptr;

struct Recording {
  std::vector<std::string> calls;
  std::map<int, int> answers;  // ordinal -> result of its next call
  long next_colour = 20;
};
Recording &rec() {
  static Recording r;
  return r;
}

std::string show(const chart_arg &a) {
  char buf[64];
  switch (a.kind) {
    case CA_INT:
      std::snprintf(buf, sizeof buf, "%ld", a.i);
      return buf;
    case CA_REAL:
      std::snprintf(buf, sizeof buf, "%g", a.d);
      return buf;
    case CA_TEXT:
      return std::string("\"") + (a.s ? a.s : "") + "\"";
    default:
      return "&";
  }
}

// Out-parameters take the prepared values in order, and zeros after the third. A null one is
// passed over without using up a value.
void fill_out(int ordinal, const chart_arg *args, int count) {
  long values[3] = {0, 0, 0};
  if (ordinal == CHO_GET_FONT) values[0] = 1, values[1] = 0, values[2] = 1;
  if (ordinal == CHO_GET_TEXT_JUST) values[0] = 1, values[1] = 1;
  if (ordinal == CHO_R_CHART_APPEAR) values[0] = 5;
  int k = 0;
  for (int i = 0; i < count; ++i)
    if (args[i].kind == CA_OUT && args[i].out) *args[i].out = k < 3 ? values[k++] : 0;
}

// The ordinal is a template parameter because an entry receives only its arguments.
template <int N>
int record(const chart_arg *args, int count) {
  Recording &r = rec();
  std::string line = std::to_string(N) + "(";
  for (int i = 0; i < count; ++i) line += (i ? "," : "") + show(args[i]);
  r.calls.push_back(line + ")");
  fill_out(N, args, count);
  auto it = r.answers.find(N);
  if (it != r.answers.end()) {
    int result = it->second;
    // A prepared answer serves one call only. It also leaves next_colour unmoved.
    r.answers.erase(it);
    return result;
  }
  return N == CHO_COLOR_INDEX ? static_cast<int>(r.next_colour++) : 0;
}

template <int... N>
chart_engine make_engine(std::integer_sequence<int, N...>) {
  chart_engine e{"recording", {}};
  ((e.entries[N] = record<N>), ...);
  return e;
}

}  // namespace

extern "C" {

// Returns the previous engine so that a caller can put it back.
const chart_engine *chart_engine_install(const chart_engine *engine) {
  const chart_engine *was = g_installed;
  g_installed = engine;
  return was;
}

const chart_engine *chart_engine_current(void) { return g_installed; }

int chart_engine_invoke(int ordinal, const chart_arg *args, int count) {
  if (!g_installed || ordinal < 0 || ordinal >= CHART_ORDINALS || !g_installed->entries[ordinal]) return -1;
  return g_installed->entries[ordinal](args, count);
}

const chart_engine *chart_recording_engine(void) {
  static const chart_engine e = make_engine(std::make_integer_sequence<int, CHART_ORDINALS>());
  return &e;
}

}  // extern "C"

namespace fw::chart {
std::vector<std::string> &recorded_calls() { return rec().calls; }
// A second answer for the same ordinal replaces one still waiting.
void record_answer(int ordinal, int result) { rec().answers[ordinal] = result; }
// Also restarts colour indexes at 20; the installed engine stays.
void recording_reset() { rec() = Recording{}; }
}  // namespace fw::chart
