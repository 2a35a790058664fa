// The slots the registry fills for the foundation: a library's
// configuration-management tool is found and called through them.
#include <cstring>

#include "foundation/library/cfgmgt.h"
#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

// Installs a configuration tool in the registry and reaches it only through the lookup and invoke
// slots of cm_registry. The tool notes the operation and library it was given, writes into the
// request's message buffer and returns 7, so the test can follow data both ways.
int g_op = 0;
const char *g_library = nullptr;

int tool(int op, cm_request *request) {
  g_op = op;
  g_library = request->library;
  // Writes through the caller's pointer, so the request needs a message buffer before the call.
  std::strcpy(request->message, "seen");
  return 7;
}

TEST_F(RegistryTest, ConfigurationToolsAreFoundAndCalledThroughTheFoundationSlots) {
  ASSERT_NE(cm_registry.lookup, nullptr);
  ASSERT_NE(cm_registry.invoke, nullptr);
  install(CFGMGT_FUNC, {row("vctool", reg_fn(tool))});
  reg_func_entry *found = cm_registry.lookup("vctool");
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->function, nullptr);
  reg_func_entry *missing = cm_registry.lookup("nosuch");
  EXPECT_TRUE(!missing || !missing->function);

  found = cm_registry.lookup("vctool");
  char message[CM_TEXT_SIZE] = {};
  cm_request request{};
  request.library = "work.lib";
  request.message = message;
  EXPECT_EQ(cm_registry.invoke(found, CM_OP_STATUS, &request), 7);
  EXPECT_EQ(g_op, CM_OP_STATUS);
  EXPECT_STREQ(g_library, "work.lib");
  EXPECT_STREQ(message, "seen");
}

}  // namespace
}  // namespace fw::script::testing
