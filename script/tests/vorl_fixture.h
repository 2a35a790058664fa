// Shared fixture of the script run-time tests: a clean run time, the
// built-in functions, captured messages and the message formats of script
// errors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messages.h"
#include "script/registry.h"
#include "script/tests/registry_fixture.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

namespace fw::script::testing {

class VorlTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    reg_install_builtins();
    const struct {
      int number;
      const char *text;
    } texts[] = {
        {32880, "%s at line %d of %s: %s"}, {32881, "%s in %s"},
        {32882, "%s at line %d of %s: %s <<here>> %s"}, {32866, "ELSE without IF"},
        {32868, "Unexpected end of text"}, {32869, "BREAK outside a loop"}, {32872, "Too many arguments"},
        {32873, "Unexpected end of line"}, {32879, "Procedures call each other too deeply"},
        {32850, "File not found"}, {32890, "Missing parentheses"}, {32898, "NEXT outside a loop"},
        {32916, "Transaction manager not installed"}, {32912, "Database interface not installed"},
        {32883, "the field's script"}, {32900, "the screen's script"}, {32894, "Type mismatch"},
        {32776, "Bad field number"}, {32862, "Operator expected"}, {32909, "Cannot compile"},
        {32897, "Syntax error"}, {32861, "Operand expected"}, {32928, "Report writer not installed"},
    };
    for (const auto &t : texts) sm_msg_set(t.number, t.text);
  }
  void TearDown() override {
    vorl_reset();
    for (int n : {32880, 32881, 32882, 32866, 32868, 32869, 32872, 32873, 32879, 32850, 32890, 32898, 32916,
                  32912, 32883, 32900, 32894, 32776, 32862, 32909, 32897, 32861, 32928})
      sm_msg_set(n, nullptr);
    RegistryTest::TearDown();
  }

  // Makes a public module of source text; fails the test when it does not load.
  void module(const std::string &text, const char *name = "t") {
    ASSERT_EQ(sm_d_vorlpublic(text.c_str(), 0, name), 0) << text;
  }
  // A global variable's first occurrence, "<none>" when there is none.
  static std::string global(const char *name, int occurrence = 1) {
    edit_item_ref ref;
    if (!vorl_var_find(&ref, name, occurrence, VORL_SCOPE_GLOBAL)) return "<none>";
    size_t n = 0;
    while (n < ref.length && ref.data[n]) ++n;
    return std::string(ref.data, n);
  }
  // The messages shown, one per line.
  std::string shown() {
    std::string out;
    for (const std::string &m : messages()) out += m + "\n";
    return out;
  }
};

}  // namespace fw::script::testing
