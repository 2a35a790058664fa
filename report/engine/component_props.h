// Store codes of report component properties: index << 16 | value kind << 8
// | component kind (value kind 0 string, 1 int, 2 bit of the flags word).
#pragma once

#include <cstdint>

enum { RWV_STRING = 0, RWV_INT = 1, RWV_BIT = 2 };

constexpr uint32_t rw_prop_id(int index, int value_kind, int kind) {
  return static_cast<uint32_t>(index) << 16 | static_cast<uint32_t>(value_kind) << 8 |
         static_cast<uint32_t>(kind);
}

// The slots in use; the public property each one carries is in the comment.
enum : uint32_t {
  RWP_FORMAT_LINES = rw_prop_id(0, RWV_STRING, 2),        // layout_lines
  RWP_FORMAT_COLUMNS = rw_prop_id(1, RWV_STRING, 2),      // layout_columns
  RWP_FORMAT_LEFTMARGIN = rw_prop_id(2, RWV_STRING, 2),   // layout_leftmargin
  RWP_FORMAT_FEEDLINES = rw_prop_id(3, RWV_STRING, 2),    // layout_feedlines
  RWP_FORMAT_PAGE_SIZE = rw_prop_id(4, RWV_STRING, 2),    // page_size
  RWP_FORMAT_FIXEDLENGTH = rw_prop_id(0, RWV_INT, 2),     // layout_fixedlength
  RWP_FORMAT_ORIENTATION = rw_prop_id(1, RWV_INT, 2),     // layout_orientation
  RWP_FORMAT_DUPLEX = rw_prop_id(2, RWV_INT, 2),          // duplex
  RWP_FORMAT_FLOATING_FOOTER = rw_prop_id(0, RWV_BIT, 2), // floating_foooter
  RWP_DETAIL_STATEMENT = rw_prop_id(0, RWV_STRING, 3),    // sql_statement, cursor_and_using, detail_root
  RWP_DETAIL_BUNDLE = rw_prop_id(1, RWV_STRING, 3),       // detail_bundle
  RWP_DETAIL_PRE_BREAK = rw_prop_id(2, RWV_STRING, 3),    // pre_break_call
  RWP_DETAIL_SUBTYPE = rw_prop_id(0, RWV_INT, 3),         // 4 Detail, 5 Instance
  RWP_DETAIL_TYPE = rw_prop_id(1, RWV_INT, 3),            // detail_type
  RWP_DETAIL_ONE_PER_PAGE = rw_prop_id(0, RWV_BIT, 3),    // one_per_page
  RWP_DETAIL_DEFAULT_CURSOR = rw_prop_id(1, RWV_BIT, 3),  // use_default_cursor
  RWP_GROUP_BREAK_ON = rw_prop_id(0, RWV_STRING, 4),      // break_on
  RWP_GROUP_CUSTOM_SPACE = rw_prop_id(1, RWV_STRING, 4),  // group_custom_space
  RWP_GROUP_REPEAT = rw_prop_id(0, RWV_INT, 4),           // group_repeat
  RWP_GROUP_KEEP_ON_PAGE = rw_prop_id(5, RWV_BIT, 4),     // group_keep_on_page
  RWP_GROUP_RUNNING_HEADER = rw_prop_id(6, RWV_BIT, 4),   // group_running_header
  RWP_GROUP_LOCAL_HEADER_ONLY = rw_prop_id(7, RWV_BIT, 4),
  RWP_GROUP_ONE_DETAIL_FOOTER = rw_prop_id(8, RWV_BIT, 4),  // one_detail_footer
  RWP_ACTION_STRING = rw_prop_id(0, RWV_STRING, 5),       // area, report_invocation, function_call
  RWP_ACTION_INDENT = rw_prop_id(1, RWV_STRING, 5),       // indent
  RWP_ACTION_RESERVE_LINES = rw_prop_id(2, RWV_STRING, 5),  // "report_reserve_lines "
  RWP_ACTION_TYPE = rw_prop_id(0, RWV_INT, 5),            // action_type
  RWP_ACTION_JUSTIFICATION = rw_prop_id(1, RWV_INT, 5),   // area_justification
  RWP_ACTION_LIST_POSITION = rw_prop_id(2, RWV_INT, 5),   // derived
  RWP_ACTION_SHRINK = rw_prop_id(11, RWV_BIT, 5),         // area_shrink
  RWP_ACTION_CALLER_LAYOUT = rw_prop_id(13, RWV_BIT, 5),  // report_use_caller_layout
  RWP_ACTION_CALLER_GROUPS = rw_prop_id(14, RWV_BIT, 5),  // report_use_caller_groups
  RWP_ACTION_KEEP_ON_PAGE = rw_prop_id(16, RWV_BIT, 5)    // area_keep_on_page, report_keep_on_page
};

// Action codes, Detail subtypes and data-source kinds.
enum { RWA_PRINT = 20, RWA_SUBREPORT = 21, RWA_CALL_VAR = 22, RWA_CALL_FUNC = 23, RWA_END_PAGE = 26 };
enum { RWD_SUBTYPE_DETAIL = 4, RWD_SUBTYPE_INSTANCE = 5 };
enum { RWD_SQL = 15, RWD_CURSOR = 16, RWD_RECEIVE = 17, RWD_TM = 27, RWD_FUNCTION = 31 };
