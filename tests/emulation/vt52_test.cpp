/*
 * Runs the VT52 emulation through two tables of input and expected result, on an empty screen and
 * on one filled with letters. Several cases fix behaviour that differs from the VT100: bare
 * letters go on acting after a cursor or erase sequence, and lines do not wrap.
 */
#include "emulation/vt52.h"

#include <gtest/gtest.h>

#include "emu_fixture.h"

namespace quillon {
namespace {

using emutest::CheckCase;
using emutest::kEsc;
using emutest::ScreenCase;

TEST(Vt52, ScreenTable) {
  // After ESC A the letters A, B and C still move the cursor: from row 3 they give rows 2, 1 and
  // 2, then column 2. A byte that is no such command ends this and is shown, like the O after KK.
  // ESC Y takes no coordinates, so its two bytes appear as text.
  const ScreenCase cases[] = {
      {.name = "ESC Z identifies", .input = kEsc + "Z", .reply = "\x1b/Z"},
      {.name = "ESC Y coordinates show as text",
       .input = kEsc + "Y%*",
       .x = 3,
       .y = 1,
       .row = 1,
       .rowText = "%*"},
      {.name = "ESC A then ABC: up, up, down, right",
       .input = "\r\n\r\n" + kEsc + "AABC",
       .x = 2,
       .y = 2,
       .row = 3,
       .rowText = "",
       .capture = "\r\n\r\n "},
      {.name = "ESC I on row 5 moves up", .input = "\r\n\r\n\r\n\r\n" + kEsc + "I", .y = 4},
      {.name = "ESC C at the last column",
       .input = "\x1b"
                "C" +
                std::string(85, 'x'),
       .x = 80,
       .capture = " " + std::string(85, 'x')},
      {.name = "ESC C at column 80 changes nothing",
       .input = std::string(79, ' ') + kEsc + "C",
       .x = 80,
       .capture = std::string(79, ' ')},
      {.name = "ESC K then KO erases twice, shows O",
       .input = "abcdef\r" + kEsc + "KKO",
       .x = 2,
       .row = 1,
       .rowText = "O"},
      {.name = "ESC H goes home", .input = "abc" + kEsc + "H", .x = 1, .y = 1},
      {.name = "ESC D at column 1 stays", .input = kEsc + "D", .x = 1},
      {.name = "ESC followed by other bytes drops the ESC",
       .input = kEsc + "ab",
       .row = 1,
       .rowText = "ab"},
      {.name = "no wrap",
       .input = std::string(82, 'y') + "z",
       .x = 80,
       .y = 1,
       .row = 1,
       .rowText = std::string(79, 'y') + "z"},
      {.name = "tab", .input = "\t", .x = 9, .capture = "        "},
      {.name = "form feed", .input = "ab\x0c", .x = 1, .row = 1, .rowText = ""},
  };
  for (const auto& c : cases) CheckCase(terminal::Vt52, c);
}

TEST(Vt52, EraseAndReverseLineFeed) {
  const ScreenCase cases[] = {
      {.name = "ESC J at row 10, column 30 blanks the whole of row 10",
       .input = "\x1b"
                "H" +
                std::string(9, '\n') + std::string(29, ' ') + kEsc + "J",
       .x = 30,
       .y = 10,
       .row = 10,
       .rowText = ""},
      {.name = "... and every row below it",
       .input = std::string(9, '\n') + kEsc + "J",
       .row = 24,
       .rowText = ""},
      {.name = "... but not the row above",
       .input = std::string(9, '\n') + kEsc + "J",
       .row = 9,
       .rowText = std::string(80, 'i')},
      {.name = "ESC I on row 1 pushes the area down",
       .input = kEsc + "I",
       .x = 1,
       .y = 1,
       .row = 1,
       .rowText = ""},
      {.name = "... the old row 1 is now row 2",
       .input = kEsc + "I",
       .row = 2,
       .rowText = std::string(80, 'a')},
      {.name = "... the status line is untouched", .input = kEsc + "I", .row = 25, .rowText = ""},
  };
  // Filled rows are needed here, as erasing or moving blank ones would show nothing.
  for (const auto& c : cases) CheckCase(terminal::Vt52, c, emutest::FillRows);
}

}  // namespace
}  // namespace quillon
