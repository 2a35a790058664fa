// Fixture of the mail tests: mail started on top of the exchange fixture,
// and small files in a folder of the test's own.
#pragma once

#include <filesystem>
#include <string>

#include "bridges/mail/mail_message.h"
#include "bridges/mail/mail_transport.h"
#include "bridges/tests/bridges_fixture.h"
#include "screen/object_ids.h"

namespace fwbridges {

class MailTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("fwmail-" + std::to_string(rt_process_id()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(mail_init(), 0);
  }
  void TearDown() override {
    mail_term();
    fw::mail::set_mapi_library(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ExchangeTest::TearDown();
  }
  // A file of the test's folder with that content; its path.
  std::string file(const std::string &name, const std::string &content) {
    std::string path = (dir_ / name).string();
    write_file(path, content);
    return path;
  }
  static std::string str(int id, int property, int index = 0) {
    const char *t = sm_prop_get_m_str(id, property, index);
    return t ? t : "(null)";
  }
  static constexpr int sys = PR_MAIL_SYSTEM;
  std::filesystem::path dir_;
};

}  // namespace fwbridges
