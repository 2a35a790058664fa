// Shell commands of control strings and script statements run by a real
// shell: field values reach the command as data wherever the author put
// them (also in the script of a nested "sh -c"), and the author's quoting
// and words stay as written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "executive/colon_expansion.h"
#include "executive/ctrl_strings.h"
#include "exe_fixture.h"

namespace {

using namespace fwtest;

// What each spawned command printed, run by /bin/sh as the terminal driver
// does, while the values are in the environment.
std::vector<std::string> &outputs() {
  static std::vector<std::string> v;
  return v;
}
std::string shell_output(const std::string &command) {
  FILE *p = popen(("/bin/sh -c " + fw::exe::shell_quote(command) + " 2>&1").c_str(), "r");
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
    outputs().clear();
    term_driver_hook = [](int code, int, void *data) -> int {
      if (code == PI_IO_SPAWN) outputs().push_back(shell_output(static_cast<const char *>(data)));
      return 0;
    };
    dir_ = std::filesystem::temp_directory_path() / ("fw-shell-words-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    marker_ = (dir_ / "X").string();
    library()["s"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 120, 1, "gv");
      add_field(s, 2, 1, 120, 1, "bad");
      add_field(s, 3, 1, 120, 1, "quo");
      add_field(s, 4, 1, 120, 1, "sub");
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    sm_n_putfield("gv", "secret");
    sm_n_putfield("bad", ("; touch " + marker_).c_str());
    sm_n_putfield("quo", "it's \"q\" \\n");
    sm_n_putfield("sub", ("$(touch " + marker_ + ")`touch " + marker_ + "`").c_str());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ExecTest::TearDown();
  }
  std::filesystem::path dir_;
  std::string marker_;
};

TEST_F(ShellWordsTest, ValuesAreDataWhereverTheAuthorPutsThem) {
  const std::string bad = "; touch " + marker_;
  const std::string sub = "$(touch " + marker_ + ")`touch " + marker_ + "`";
  const struct {
    std::string command, output;
  } cases[] = {
      {"!sh -c \"echo :gv\"", "secret\n"},
      {"!sh -c 'echo :gv'", "secret\n"},
      {"!sh -e -c \"echo [:gv]\"", "[secret]\n"},
      {"!sh -c \"echo 'in :gv'\"", "in secret\n"},
      {"!sh -c 'sh -c \"echo :gv\"'", "secret\n"},
      {"!echo :gv", "secret\n"},
      {"!echo --name=:gv", "--name=secret\n"},
      {"!echo \":gv and :gv\" | tr a-z A-Z", "SECRET AND SECRET\n"},
      {"!sh -c \"echo :bad\"", bad + "\n"},
      {"!sh -c 'echo :bad'", bad + "\n"},
      {"!sh -c \"echo 'x :bad'\"", "x " + bad + "\n"},
      {"!sh -c 'sh -c \"echo :sub\"'", sub + "\n"},
      {"!echo :bad; echo :sub", bad + "\n" + sub + "\n"},
      {"!printf '%s|' \":quo\" ':quo' :quo", "it's \"q\" \\n|it's \"q\" \\n|it's \"q\" \\n|"},
      {"!sh -c \"printf '%s|' :quo \\\":quo\\\"\"", "it's \"q\" \\n|it's \"q\" \\n|"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    outputs().clear();
    exe_run_ctrl_string(c.command.c_str());
    ASSERT_EQ(outputs().size(), 1u);
    EXPECT_EQ(outputs()[0], c.output);
    EXPECT_FALSE(std::filesystem::exists(marker_)) << "a value ran";
  }
  // The values are in the environment only while the command runs.
  EXPECT_EQ(std::getenv(fw::exe::shell_value_name(1).c_str()), nullptr);
}

}  // namespace
