// The entries of a device capability file: code byte, name in the text form
// (fwdevcap, docs/text-forms.md) and the kind of value that follows. Plain
// data, shared by the loader and the tool.
#pragma once

#include <cstring>

enum rwd_cap_kind { RWD_CAP_INT, RWD_CAP_STRING, RWD_CAP_TWO_STRINGS };

struct rwd_cap_code {
  int code;
  const char *name;
  rwd_cap_kind kind;
};

inline constexpr rwd_cap_code rwd_cap_codes[] = {
    {1, "init", RWD_CAP_STRING},
    {2, "reset", RWD_CAP_STRING},
    {3, "spool", RWD_CAP_STRING},
    {4, "page_lines", RWD_CAP_INT},
    {5, "page_columns", RWD_CAP_INT},
    {6, "feed_lines", RWD_CAP_INT},
    {7, "left_margin", RWD_CAP_INT},
    {8, "fixed_length", RWD_CAP_INT},
    {9, "var_length", RWD_CAP_INT},
    {10, "filter", RWD_CAP_STRING},
    {11, "line_buffer", RWD_CAP_INT},
    {20, "font_name", RWD_CAP_STRING},
    {21, "driver", RWD_CAP_STRING},
    {22, "cell_width", RWD_CAP_INT},
    {23, "cell_height", RWD_CAP_INT},
    {24, "font_size", RWD_CAP_INT},
    {25, "printer", RWD_CAP_STRING},
    {26, "landscape", RWD_CAP_INT},
    {27, "portrait", RWD_CAP_INT},
    {100, "bold_on", RWD_CAP_STRING},
    {101, "bold_off", RWD_CAP_STRING},
    {102, "italic_on", RWD_CAP_STRING},
    {103, "italic_off", RWD_CAP_STRING},
    {104, "underline_on", RWD_CAP_STRING},
    {105, "underline_off", RWD_CAP_STRING},
    {106, "landscape_seq", RWD_CAP_STRING},
    {107, "portrait_seq", RWD_CAP_STRING},
    {200, "box1_top_right", RWD_CAP_STRING},
    {201, "box1_top_left", RWD_CAP_STRING},
    {202, "box1_bottom_right", RWD_CAP_STRING},
    {203, "box1_bottom_left", RWD_CAP_STRING},
    {204, "box1_vertical", RWD_CAP_STRING},
    {205, "box1_horizontal", RWD_CAP_STRING},
    {206, "box2_top_right", RWD_CAP_STRING},
    {207, "box2_top_left", RWD_CAP_STRING},
    {208, "box2_bottom_right", RWD_CAP_STRING},
    {209, "box2_bottom_left", RWD_CAP_STRING},
    {210, "box2_vertical", RWD_CAP_STRING},
    {211, "box2_horizontal", RWD_CAP_STRING},
    {230, "font_on", RWD_CAP_TWO_STRINGS},
    {231, "font_off", RWD_CAP_TWO_STRINGS},
    {232, "no_alt_layout", RWD_CAP_INT},
};

inline const rwd_cap_code *rwd_cap_find(int code) {
  for (const rwd_cap_code &c : rwd_cap_codes)
    if (c.code == code) return &c;
  return nullptr;
}

inline const rwd_cap_code *rwd_cap_find_name(const char *name) {
  for (const rwd_cap_code &c : rwd_cap_codes)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// The record of a capability file that holds the entries.
enum { RWD_CAP_RECORD = 1 };
// The newest product version that is refused.
enum { RWD_CAP_OLDEST_REFUSED = 1536 };
