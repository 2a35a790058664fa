// The application's window calls on a real window, and the test's file
// times (creation, access and last write), Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/app.h"
#include "app/tests/file_times.h"

namespace fwapp {
int set_file_time(const std::string &path, std::time_t t) {
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<unsigned long long>(t) * 10000000ULL + 116444736000000000ULL;
  FILETIME ft{u.LowPart, u.HighPart};
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const bool ok = SetFileTime(h, &ft, &ft, &ft);
  CloseHandle(h);
  return ok ? 0 : -1;
}
}  // namespace fwapp

namespace {

// The client area of a real window, as a double through the flags of the
// prototyped row; moving and showing report success.
TEST(AppWindowFunctions, ReadTheClientAreaAndPlaceTheWindow) {
  HWND w = CreateWindowA("STATIC", "size", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const int handle = static_cast<int>(reinterpret_cast<intptr_t>(w));
  RECT r{};
  ASSERT_TRUE(GetClientRect(w, &r));
  struct Case {
    double (*fn)(int);
    LONG want;
  } cases[] = {{&getScreenHeight, r.bottom}, {&getScreenWidth, r.right}};
  for (const Case &c : cases) EXPECT_EQ(c.fn(handle), static_cast<double>(c.want));
  EXPECT_NE(setWindowPos(handle, 250, 150), 0);
  RECT moved{};
  GetWindowRect(w, &moved);
  EXPECT_EQ(moved.right - moved.left, 250);
  EXPECT_EQ(moved.bottom - moved.top, 150);
  EXPECT_TRUE(IsWindowVisible(w)) << "SWP_SHOWWINDOW shows it";
  EXPECT_NE(showWindow(handle, SW_HIDE), 0) << "it was visible";
  EXPECT_FALSE(IsWindowVisible(w));
  DestroyWindow(w);
}

}  // namespace
