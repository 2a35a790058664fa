// Rows written under AUTOCOMMIT ON are committed statement by statement:
// they survive a writer killed before it commits or disconnects.
// POSIX only: the writer is a forked copy of the test killed with a signal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "dbms/tests/trn_fixture.h"

namespace fw::dbms::test {
namespace {

TEST_F(TrnTest, RowsWrittenUnderAutocommitSurviveAKilledWriter) {
  ASSERT_EQ(run("RUN CREATE TABLE t (qty INTEGER)"), 0);
  ASSERT_EQ(run("CLOSE CONNECTION c1"), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The killed writer never removes its temporary directory: it makes it
  // in one of ours, removed below.
  const std::string writer_tmp = temp_name("writer");
  std::filesystem::create_directory(writer_tmp);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("TMP", writer_tmp.c_str(), 1);
    int rc = run("WITH ENGINE trn DECLARE CONNECTION w WITH DATABASE='" + path_ + "'");
    if (rc == 0) rc = run("AUTOCOMMIT ON");
    if (rc == 0) rc = run("DECLARE CURSOR ins FOR INSERT INTO t VALUES (:q)");
    if (rc == 0) rc = run("EXECUTE ins USING 7");
    if (rc == 0) rc = run("RUN INSERT INTO t VALUES (8)");
    char answer = rc == 0 ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();  // killed here, never committing on its own
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(writer_tmp, ec);
  ASSERT_EQ(answer, 'y');

  ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION r WITH DATABASE='" + path_ + "'"), 0);
  EXPECT_EQ(run("SQL SELECT qty FROM t ORDER BY qty"), 53256);
  EXPECT_EQ(value("qty", 1), "7");
  EXPECT_EQ(value("qty", 2), "8");
}

}  // namespace
}  // namespace fw::dbms::test
