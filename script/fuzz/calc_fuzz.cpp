// Fuzz target: expression texts through the syntax check, the reference
// parser and the evaluator (no screen open, no installed functions, so a
// call reaches only the script layer's entry).
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/calc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (int flags : {0, CALC_F_BLANK_ENDS | CALC_F_RANGES, static_cast<int>(CALC_F_JUXT_CONCAT)}) {
    const char *cursor = text.c_str();
    calc_check_expr(&cursor, 0, flags, nullptr);
    cursor = text.c_str();
    calc_ref ref;
    calc_parse_ref(&ref, &cursor, 0, 0, flags, nullptr);
    cursor = text.c_str();
    const char *where = nullptr;
    vorl_value v{};
    calc_eval(&v, 0, 0, &cursor, flags, &where);
    calc_value_free(&v);
  }
  return 0;
}
