// End-to-end: the real formwork runs the sample application in a
// pseudo-terminal; keys go in as the terminal sends them and the screen text
// is compared with the snapshots in app/tests/snapshots/.
// POSIX only: it drives a pseudo-terminal, which Wine does not offer.
//
// FW_UPDATE_SNAPSHOTS=1 writes the screens seen instead of comparing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/demo_run.h"
#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

std::string snapshot_path(const std::string &name) {
  return std::string(FW_SOURCE_DIR) + "/app/tests/snapshots/" + name + ".txt";
}

using DemoRun = fw::e2e::DemoPtyRun;

// Waits until the screen is the snapshot `name`, then compares.
void expect_snapshot(DemoRun &run, const std::string &name) {
  if (const char *u = std::getenv("FW_UPDATE_SNAPSHOTS"); u && *u == '1') {
    std::ofstream(snapshot_path(name)) << run.screen().text();
    return;
  }
  std::ifstream in(snapshot_path(name));
  ASSERT_TRUE(in) << "no snapshot " << snapshot_path(name) << "; the screen was:\n" << run.screen().text();
  std::stringstream want;
  want << in.rdbuf();
  run.wait_until([&](const std::string &screen) { return screen == want.str(); });
  EXPECT_EQ(run.screen().text(), want.str()) << "screen " << name;
}

// The screen's last row: the status line.
std::string last_row(const DemoRun &run) {
  std::string all = run.screen().text();
  all.pop_back();
  return all.substr(all.rfind('\n') + 1);
}

TEST(DemoEndToEnd, ShowsTheInitialScreenOpensAWindowAndEndsRestoringTheTerminal) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  // The initial screen with its fields, the box and the field's status text.
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  EXPECT_TRUE(run.screen().alternate());
  expect_snapshot(run, "demo_main");

  // F2 runs the screen's control string: the details window opens at (5, 20).
  run.send("\033OQ");
  ASSERT_TRUE(run.wait_for("ESC closes this window")) << run.screen().text();
  expect_snapshot(run, "demo_detail");

  // The notes are one word-wrapped text over three lines: typing in front
  // of the first line's text pushes its last word, which no longer fits,
  // down to the next line whole.
  run.send("Ada, the ");
  ASSERT_TRUE(run.wait_for("Ada, the First")) << run.screen().text();
  {
    std::istringstream rows(run.screen().text());
    std::string row, notes;
    while (notes.empty() && std::getline(rows, row))
      if (row.find("Notes ") != std::string::npos) notes = row;
    std::string below;
    std::getline(rows, below);
    EXPECT_NE(notes.find("Notes     Ada, the First "), std::string::npos) << run.screen().text();
    EXPECT_EQ(notes.find("programmer"), std::string::npos) << run.screen().text();
    EXPECT_NE(below.find("|           programmer  "), std::string::npos) << run.screen().text();
  }

  // EXIT (the escape key alone, after the key-sequence time-out) closes the
  // window and the main screen is whole again.
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  expect_snapshot(run, "demo_main");

  // F3 runs "^raise_balance", a procedure of the sample's script module
  // made public at start-up: the balance with two decimals, the city told.
  run.send("\033OR");
  ASSERT_TRUE(run.wait_for("raised from 1842.50 ")) << run.screen().text();
  expect_snapshot(run, "demo_raised");

  // Typing goes into the field the cursor is on: TAB to the city, then a
  // letter inserted before its value, which fills the field.
  run.send("\tN");
  ASSERT_TRUE(run.wait_for("Nraised from 1842.50")) << run.screen().text();

  // RARR moves inside the city, DARR to the balance below at the same
  // column, LARR back one place there.
  run.send("\033[C\033[C\033[BY");
  ASSERT_TRUE(run.wait_for("202Y6.75")) << run.screen().text();
  run.send("\033[DX");
  ASSERT_TRUE(run.wait_for("202XY6.75")) << run.screen().text();

  // F10 (MNBR) runs the menu bar on the top row; DARR pulls down the menu of
  // the item the cursor is on ("Options", after the application's "Orders"),
  // EXIT leaves the menu and the form is current again.
  run.send("\033[21~");
  run.send("\033[C\033[C\033OB");
  ASSERT_TRUE(run.wait_for("System command")) << run.screen().text();
  expect_snapshot(run, "demo_pulldown");
  // ENTER on System command opens its dialog, whose status line says what
  // to do; the command typed runs on ENTER, and the pause after it ends
  // with the space.
  run.send("\r");
  ASSERT_TRUE(run.wait_for("Command:")) << run.screen().text();
  EXPECT_EQ(last_row(run), "Type, then Enter; ESC cancels") << run.screen().text();
  run.send("true\r");
  ASSERT_TRUE(run.wait_for("Hit space to continue")) << run.screen().text();
  run.send(" ");
  ASSERT_TRUE(run.wait_for("F2 opens the details")) << run.screen().text();
  run.send("\033[21~\033[C\033[C\033OB");
  ASSERT_TRUE(run.wait_for("System command")) << run.screen().text();
  run.send("\033");
  ASSERT_TRUE(run.wait_until([](const std::string &screen) {
    return screen.find("System command") == std::string::npos && screen.find("F2 opens the details") != std::string::npos;
  })) << run.screen().text();

  // EXIT on the base form ends the program with status 0 and gives the
  // terminal back: the main screen again and the modes it had before.
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
  run.expect_terminal_restored();
  EXPECT_TRUE(run.screen().unknown().empty()) << run.screen().unknown().front();
}

TEST(DemoEndToEnd, PagesTheOrdersArrayWithItsIndicators) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  // F6 opens the orders window: four of nine orders shown, the arrows
  // below the array say there are more.
  run.send("\033[17~");
  ASSERT_TRUE(run.wait_for("PgDn/PgUp page")) << run.screen().text();
  expect_snapshot(run, "demo_orders");
  // PgDn (SPGU) shows the next three: more above and more below.
  run.send("\033[6~");
  ASSERT_TRUE(run.wait_for("1007 pepper")) << run.screen().text();
  expect_snapshot(run, "demo_orders_paged");
  // PgUp (SPGD) goes back to the first page.
  run.send("\033[5~");
  ASSERT_TRUE(run.wait_for("1001 tea")) << run.screen().text();
  expect_snapshot(run, "demo_orders");
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// The column where a text starts on the screen, -1 when it is not shown.
int column_of(const std::string &screen, const std::string &text) {
  const size_t at = screen.find(text);
  if (at == std::string::npos) return -1;
  const size_t line = screen.rfind('\n', at);
  return static_cast<int>(line == std::string::npos ? at : at - line - 1);
}

// On the orders window: HELP shows the array's help screen, ZOOM opens a
// zoom window with every order and ESC closes it, VWPT moves the window.
TEST(DemoEndToEnd, HelpZoomAndMoveOnTheOrdersWindow) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[17~");
  ASSERT_TRUE(run.wait_for("PgDn/PgUp page")) << run.screen().text();
  auto lacks = [](const char *text) {
    return [text](const std::string &screen) { return screen.find(text) == std::string::npos; };
  };
  run.send("\033[1;2P");  // Shift-F1: HELP
  ASSERT_TRUE(run.wait_for("One order a line")) << run.screen().text();
  run.send("\033");
  ASSERT_TRUE(run.wait_until(lacks("One order a line"))) << run.screen().text();
  run.send("\033[1;2Q");  // Shift-F2: ZOOM
  ASSERT_TRUE(run.wait_for("Zoom Window")) << run.screen().text();
  ASSERT_TRUE(run.wait_for("1009 oats")) << run.screen().text();
  EXPECT_NE(run.screen().text().find("Close"), std::string::npos) << run.screen().text();
  run.send("\033");
  ASSERT_TRUE(run.wait_until(lacks("Zoom Window"))) << run.screen().text();
  ASSERT_TRUE(run.wait_for("1001 tea")) << run.screen().text();
  EXPECT_EQ(run.screen().text().find("1009 oats"), std::string::npos) << "the form shows four orders again";
  // VWPT, then two steps right and EXIT: the window stands two columns on.
  const int before = column_of(run.screen().text(), "1001 tea");
  ASSERT_GE(before, 0);
  run.send("\033[32~");
  run.send("\033[C\033[C");
  run.send("\033");
  ASSERT_TRUE(run.wait_until([&](const std::string &screen) { return column_of(screen, "1001 tea") == before + 2; }))
      << run.screen().text();
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// A window with a tab deck of two cards: NCARD raises the second card,
// whose scale then takes the cursor and moves by the arrow key.
TEST(DemoEndToEnd, RaisesACardAndMovesItsScale) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033OS");  // F4: the cards window
  ASSERT_TRUE(run.wait_for("555-0100")) << run.screen().text();
  expect_snapshot(run, "demo_cards");
  run.send("\033[6;5~");  // NCARD: the second card comes to the top
  ASSERT_TRUE(run.wait_for("Level")) << run.screen().text();
  expect_snapshot(run, "demo_cards_extra");
  run.send("\t\033[C");  // TAB onto the scale, RARR moves it up by one
  ASSERT_TRUE(run.wait_for("6")) << run.screen().text();
  expect_snapshot(run, "demo_cards_scale");
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// F5 opens the customers window on the database the build makes; its keys
// run transaction manager commands: F3 (SELECT) with the customer number
// typed shows the customer and its orders below it; F7 past the last one
// found says so.
TEST(DemoEndToEnd, SelectsACustomerAndItsOrders) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[15~");
  ASSERT_TRUE(run.wait_for("F8 orders")) << run.screen().text();
  run.send("3\033OR");  // the number, F3 SELECT
  ASSERT_TRUE(run.wait_for("Grace Hopper")) << run.screen().text();
  expect_snapshot(run, "demo_custorders");
  // F7 (CONTINUE) past the last customer found keeps it shown and says so.
  run.send("\033[18~");
  ASSERT_TRUE(run.wait_for("No more customers: F3 queries again")) << run.screen().text();
  EXPECT_NE(run.row_with("Name").find("Grace Hopper"), std::string::npos) << run.screen().text();
  EXPECT_NE(run.screen().text().find("3001"), std::string::npos) << run.screen().text();
  run.send("\033");  // EXIT closes the window
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// F7 opens a grid of three columns showing four of its eight rows, its keys
// below it: PgDn shows the next rows, and Alt-Down drops the option menu
// below it down.
TEST(DemoEndToEnd, ScrollsAGridAndDropsAnOptionMenuDown) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[18~");
  ASSERT_TRUE(run.wait_for("washers")) << run.screen().text();
  expect_snapshot(run, "demo_grid");
  run.send("\033[6~");
  ASSERT_TRUE(run.wait_for("rivets")) << run.screen().text();
  expect_snapshot(run, "demo_grid_paged");
  run.send("\033[Z");
  run.send("\033[1;3B");
  ASSERT_TRUE(run.wait_for("Freight")) << run.screen().text();
  expect_snapshot(run, "demo_grid_menu");
  run.send("\033");
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// The option menu's drop-down marks the item it stands on and only that one,
// as the arrow keys move through it.
TEST(DemoEndToEnd, OptionMenuDropDownMarksItsCurrentItem) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[18~");
  ASSERT_TRUE(run.wait_for("washers")) << run.screen().text();
  run.send("\033[Z");
  run.send("\033[1;3B");
  ASSERT_TRUE(run.wait_for("|Freight")) << run.screen().text();
  const std::vector<std::string> items = {"Express", "Standard", "Pickup", "Freight"};
  // The first cell of each item of the drop-down (the widget's own value on
  // its row is left out): marked in reverse, or on this colour terminal in
  // the highlight's background colour.
  constexpr int kMarked = fw::e2e::ScreenEmulator::kReverse | fw::e2e::ScreenEmulator::kBackground;
  auto marked = [&] {
    std::vector<std::string> out;
    std::istringstream rows(run.screen().text());
    std::string line;
    for (int r = 0; std::getline(rows, line); ++r)
      for (const std::string &item : items) {
        size_t c = line.find("|" + item);
        if (c != std::string::npos && (run.screen().attr_at(r, static_cast<int>(c) + 1) & kMarked)) out.push_back(item);
      }
    return out;
  };
  struct Step {
    const char *keys;
    std::vector<std::string> want;
  };
  const Step steps[] = {
      {"", {"Standard"}},            // opens on the widget's value
      {"\033[B", {"Pickup"}},        // Down
      {"\033[A\033[A", {"Express"}},  // Up twice
      {"\033[A", {"Freight"}},       // Up from the first wraps to the last
  };
  for (const Step &st : steps) {
    run.send(st.keys);
    EXPECT_TRUE(run.wait_until([&](const std::string &) { return marked() == st.want; }))
        << st.want[0] << "\n" << run.screen().text();
  }
  run.send("\033");
  run.send("\033");
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// A terminal window made smaller: the screen is drawn again at the new size,
// the status line on its last row; Ctrl-L draws a screen whose contents were
// lost; F1 on the main screen opens its help.
TEST(DemoEndToEnd, RedrawsAtANewSizeAndOnCtrlLAndShowsItsHelp) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.resize(20, 70);
  ASSERT_TRUE(run.wait_until([&](const std::string &) { return last_row(run) == "Name of the customer"; }))
      << run.screen().text();
  EXPECT_NE(run.screen().text().find("Ada Lovelace"), std::string::npos) << run.screen().text();
  run.wipe();
  run.send("\014");  // Ctrl-L
  ASSERT_TRUE(run.wait_for("Ada Lovelace")) << run.screen().text();
  EXPECT_EQ(last_row(run), "Name of the customer") << run.screen().text();
  run.resize(24, 80);
  ASSERT_TRUE(run.wait_until([&](const std::string &) { return last_row(run) == "Name of the customer"; }))
      << run.screen().text();
  run.send("\033OP");  // F1
  ASSERT_TRUE(run.wait_for("The sample application: help")) << run.screen().text();
  EXPECT_NE(run.screen().text().find("Shift-F2 zooms it"), std::string::npos) << run.screen().text();
  run.send("\033");
  ASSERT_TRUE(run.wait_gone("The sample application: help")) << run.screen().text();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// The status line follows the menu bar's cursor at once: each move shows the
// help of the item moved to, not of the one left. F10 lights the bar alone
// and Right moves along it; Down drops the menu of the item lit, and then
// Right and Left take the drop along the bar. ESC leaves the bar, and the
// next F10 acts the same way again.
TEST(DemoEndToEnd, MenuBarStatusLineFollowsItsItems) {
  DemoRun run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  const struct {
    const char *keys, *status, *dropped;  // dropped: a line of the menu down, or none
  } steps[] = {
      {"\033[21~", "System menu", nullptr},                                // F10: the bar, "==" lit
      {"\033[C", "Customers, orders and their records", nullptr},          // RARR: "Orders" lit
      {"\033OB", "The customers and their orders", "| Customers"},         // DARR: its menu down
      {"\033OB", "The orders of the customer shown", "| Customers"},       // DARR: the next item
      {"\033OB", "Clear the screen for a new record", "| Customers"},
      {"\033OA", "The orders of the customer shown", "| Customers"},       // UARR: back one
      {"\033[C", "Run an operating-system command", "| System command"},   // RARR: "Options" down
      {"\033[D", "The customers and their orders", "| Customers"},         // LARR: "Orders" again
      {"\033", "Name of the customer", nullptr},                           // ESC: the form
  };
  for (int round = 1; round <= 2; ++round) {
    for (const auto &step : steps) {
      run.send(step.keys);
      // The bar stays whole on the top row while menus drop and close under it.
      EXPECT_TRUE(run.wait_until([&](const std::string &screen) {
        return last_row(run) == step.status && (!step.dropped || screen.find(step.dropped) != std::string::npos) &&
               screen.substr(0, screen.find('\n')) == "==  Orders  Options  Transaction  Report  Database";
      })) << "round " << round << " after " << (step.keys + 1) << ": " << last_row(run) << "\n" << run.screen().text();
      if (!step.dropped) {
        const std::string screen = run.screen().text();
        EXPECT_EQ(screen.find("| Move"), std::string::npos) << "round " << round << "\n" << screen;
        EXPECT_EQ(screen.find("| Customers"), std::string::npos) << "round " << round << "\n" << screen;
      }
    }
  }
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

// F8 runs the sample's procedure print_report, whose runreport statement
// writes the customer of the screen into a text file.
TEST(DemoEndToEnd, RunsTheCustomerReportFromAProcedure) {
  fw::test::TempDir tmp("demo-report");
  ASSERT_FALSE(tmp.path().empty());
  const std::string out = tmp.path() + "/customer.txt";
  DemoRun run({"FWDEMO_REPORT=" + out});
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("Name of the customer")) << run.screen().text();
  run.send("\033[19~");  // F8
  ASSERT_TRUE(run.wait_for("The customer report is in")) << run.screen().text();
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  for (const char *want : {"Customer report of the sample application", "Ada Lovelace", "London", "1842.5"})
    EXPECT_NE(text.str().find(want), std::string::npos) << want << " in\n" << text.str();
  run.send("\033");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
