// Shell commands of control strings run by a real shell: field values land
// where the author put them, as data, and the author's quoting stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exe_fixture.h"

namespace {

using namespace fwtest;

std::vector<std::string> &spawned() {
  static std::vector<std::string> v;
  return v;
}

// What /bin/sh prints for a command line.
std::string shell_output(const std::string &command) {
  std::string quoted = "'";
  for (char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE *p = popen(("/bin/sh -c " + quoted + " 2>&1").c_str(), "r");
  if (!p) return "<no shell>";
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class ShellWordsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    spawned().clear();
    term_driver_hook = [](int code, int, void *data) -> int {
      if (code == PI_IO_SPAWN) spawned().push_back(static_cast<const char *>(data));
      return 0;
    };
    library()["s"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 30, 1, "gv");
      add_field(s, 2, 1, 30, 1, "bad");
      add_field(s, 3, 1, 30, 1, "quo");
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    sm_n_putfield("gv", "secret");
    sm_n_putfield("bad", "x; echo owned $(id)");
    sm_n_putfield("quo", "it's \"q\" \\n");
  }
};

TEST_F(ShellWordsTest, ValuesAreDataWhereverTheAuthorPutsThem) {
  const struct {
    const char *command, *output;
  } cases[] = {
      {"!sh -c \"echo :gv\"", "secret\n"},
      {"!sh -c 'echo :gv'", "secret\n"},
      {"!echo :gv", "secret\n"},
      {"!echo --name=:gv.txt", "--name=secret.txt\n"},
      {"!echo :bad", "x; echo owned $(id)\n"},
      {"!printf '%s|' :bad", "x; echo owned $(id)|"},
      {"!printf '%s|' \":quo\" ':quo' :quo", "it's \"q\" \\n|it's \"q\" \\n|it's \"q\" \\n|"},
      {"!echo \":gv and :gv\" | tr a-z A-Z", "SECRET AND SECRET\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    spawned().clear();
    exe_run_ctrl_string(c.command);
    ASSERT_EQ(spawned().size(), 1u);
    EXPECT_EQ(shell_output(spawned()[0]), c.output) << spawned()[0];
  }
}

}  // namespace
