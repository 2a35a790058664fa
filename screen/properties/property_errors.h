// Error codes of property and object-id accesses.
#pragma once

// Names the negative codes with which property calls report failure, so callers test for a result
// below zero; prop_error_msgno picks the user message by these numbers.
enum {
  PR_E_ERROR = -1,
  PR_E_MALLOC = -2,
  PR_E_OBJID = -3,
  PR_E_OBJECT = -4,
  PR_E_ITEM = -5,
  PR_E_PROP = -6,
  PR_E_PROP_ITEM = -7,
  PR_E_PROP_VAL = -8,
  PR_E_CONVERT = -9,
  PR_E_OBJ_TYPE = -10,
  PR_E_RANGE = -11,
  PR_E_RANGE_ERR = -12,
  PR_E_NO_SET = -13,
  PR_E_BEYOND_SCREEN = -100,
  PR_E_WW_SCROLLING = -101,
  PR_E_NO_SYNC = -102,
  PR_E_TOO_BIG = -103,
  PR_E_BAD_MASK = -104,
  PR_E_NO_KEYSTRUCT = -105,
  PR_E_SORT_FUNC = -106,
  PR_E_NO_SORT_FUNC = -107,
  PR_E_DATA_FORMAT = -108,
  PR_E_ARGS = -109
};
