// Status bar rules that need no window system: indicator texts, pane widths
// and edges, the colour-run list and the run changes of a status text.
#include <algorithm>

#include "mswin/mw_statusbar.h"
#include "pi/pi_status.h"

namespace {

// The attribute that status_run_changes sends without colours, so its columns get the default run.
constexpr int kNormalAttribute = 7;
// Attribute bits that make a run's background opaque.
constexpr uint32_t kOpaqueBits = 0xC700;

}  // namespace

extern "C" {

// A null result doubles as the test for a pane that shows status text instead of a fixed
// indicator.
const char *mw_statusbar_indicator(int kind) {
  switch (kind) {
    case 5: return "OVR";
    case 6: return "CAP";
    case 7: return "NUM";
    case 8: return "SCR";
    default: return nullptr;
  }
}

int mw_statusbar_pane_width(int kind, int chars, int indicator_width, int ave_char, int max_char) {
  if (kind >= 5 && kind <= 8) return indicator_width + 6;
  // The mean is cut to an integer: 10 characters with widths 7 and 12 give 10 * 9 + 6 = 96.
  return chars * ((ave_char + max_char) / 2) + 6;
}

void mw_statusbar_edges(const mw_sb_pane *panes, int count, int client_left, int client_right, int border, int gap,
                        int grip, int scroll_width, int *edges) {
  if (!panes || !edges || count <= 0) return;
  const int last_kind = panes[count - 1].kind;
  const int span_left = client_left + border;
  int span_right = client_right - border;
  if (grip && last_kind != 0 && last_kind != 1) span_right -= scroll_width;
  // The sections before the message section, from the left.
  int message = 0;
  while (message < count && panes[message].kind != 0) ++message;
  // With a span of 2 to 398, gap 2, no grip, and kinds 3, 0, 6 where the outer widths are 50 and
  // 30, the edges become 51, 366 and 398. Without a kind 0 section all panes are placed from the
  // left.
  int left = span_left;
  for (int i = 0; i < message; ++i) {
    edges[i] = std::min(left + panes[i].width - 1, span_right);
    left = edges[i] + gap + 1;
  }
  // The others from the right end; the message section gets the rest.
  int right = span_right;
  for (int i = count - 1; i >= message; --i) {
    int edge = right;
    // When the room has run out, the edge is pulled back to that of the last left-hand pane, if
    // there is one.
    if (edge < left) edge = left == 0 ? 0 : left - gap - 1;
    edges[i] = edge;
    int width = panes[i].width;
    // The grip covers the end of a last pane of kind 1, so the panes before it move left by that
    // much more.
    if (i == count - 1 && grip && last_kind == 1) width += scroll_width;
    right -= width + gap;
  }
}

}  // extern "C"

namespace fw::mswin {

// Keeps the runs sorted by start with one run per start, an order that run_at and the drawing loop
// depend on.
int StatusRuns::insert(const mw_sb_run &run) {
  auto at = std::lower_bound(runs.begin(), runs.end(), run.start,
                             [](const mw_sb_run &r, int column) { return r.start < column; });
  try {
    if (at != runs.end() && at->start == run.start) *at = run;
    else runs.insert(at, run);
  } catch (...) {
    return -1;  // the run is dropped
  }
  return 0;
}

// Runs carry no length, so a run that starts before the column stays and now reaches to the end of
// the text.
void StatusRuns::delete_from(int column) {
  std::erase_if(runs, [column](const mw_sb_run &r) { return r.start >= column; });
}

void StatusRuns::reset(int column) {
  delete_from(column);
  insert(status_default_run(column));
}

// For starts 0, 5 and 9, column 7 gives index 1. An empty list gives -1, and a column before the
// first run gives 0.
int StatusRuns::run_at(int column) const {
  if (runs.empty()) return -1;
  int found = 0;
  for (size_t i = 0; i < runs.size() && runs[i].start <= column; ++i) found = static_cast<int>(i);
  return found;
}

mw_sb_run status_default_run(int column) {
  mw_sb_run r{};
  r.start = static_cast<int16_t>(column);
  r.mode = MW_SB_TRANSPARENT;
  r.flags = MW_SB_RUN_BTNTEXT;
  return r;
}

// Turns segments into messages: one delete at the first affected segment, an insert per segment
// from there on, and a last delete at the text's end. Segments 0-4 and 5-8 with first_changed 6
// and length 9 give delete 5, insert 5, delete 9.
std::vector<StatusRunChange> status_run_changes(const pi_status_seg *segments, int count, int first_changed,
                                                int length, StatusColorFn colors, void *context) {
  std::vector<StatusRunChange> out;
  bool first_sent = true;
  for (int i = 0; segments && i < count; ++i) {
    const pi_status_seg &s = segments[i];
    if (s.start + s.length < first_changed) continue;
    if (first_sent) {
      out.push_back({MW_SBM_RUNS_DELETE, s.start, false, {}});
      first_sent = false;
    }
    uint32_t text = 0, back = 0;
    // No run is attached here, which the receiver takes as a reset to the default run from this
    // column.
    if (s.attribute == kNormalAttribute || !colors || !colors(s.attribute, &text, &back, context)) {
      out.push_back({MW_SBM_RUN_INSERT, s.start, false, {}});
      continue;
    }
    mw_sb_run r{};
    r.start = static_cast<int16_t>(s.start);
    r.mode = (static_cast<uint32_t>(s.attribute) & kOpaqueBits) ? MW_SB_OPAQUE : MW_SB_TRANSPARENT;
    r.flags = 0;
    r.text_color = text;
    r.back_color = back;
    out.push_back({MW_SBM_RUN_INSERT, s.start, true, r});
  }
  out.push_back({MW_SBM_RUNS_DELETE, length, false, {}});
  return out;
}

// Has the same effect on a list as the window procedure's handling of the matching message, so a
// result can be computed before anything is sent.
void status_apply_change(StatusRuns &runs, const StatusRunChange &change) {
  if (change.message == MW_SBM_RUNS_DELETE) runs.delete_from(change.column);
  else if (change.has_run) runs.insert(change.run);
  else runs.reset(change.column);
}

}  // namespace fw::mswin
