// A terminal screen of 80 x 25 (emulation area 80 x 24) with one Emulations object, fed
// as the main loop feeds it: one byte at a time, capture text taken after every byte.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "emulation/emulations.h"
#include "fake_platform.h"

// Case tables name only the fields they check.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quillon::emutest {

inline const std::string kEsc = "\x1b";

// The key word of an extended key (character code 0) with this scan code.
inline std::uint16_t Ext(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

struct Terminal {
  FakePlatform fp;
  std::unique_ptr<Emulations> emu;
  std::string captured;

  explicit Terminal(TerminalType type) {
    fp.console.SetWindow(1, 1, 80, 24);
    emu = std::make_unique<Emulations>(fp.platform);
    emu->SelectEmulation(type);
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      emu->EmuPutChar(static_cast<std::uint8_t>(c));
      captured += emu->EmuCaptureText();
    }
  }
  std::string Reply() { return emu->EmuReplyPending() ? emu->EmuTakeReply() : std::string(); }

  int X() const { return fp.console.WhereX(); }
  int Y() const { return fp.console.WhereY(); }
  std::uint8_t Attr() const { return fp.console.TextAttr(); }
  // 1-based cells and rows of the screen.
  const Cell& At(int x, int y) const { return fp.video.At(x - 1, y - 1); }
  std::string Row(int y) const {
    std::string s = fp.video.RowText(y - 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void Goto(int x, int y) { fp.console.GotoXY(x, y); }
  // Fills rows 1..24 with a recognisable pattern ("a".. per row) in attribute 7.
  void FillRows() {
    for (int r = 0; r < 24; ++r)
      for (int c = 0; c < 80; ++c) fp.video.Put(c, r, static_cast<std::uint8_t>('a' + r % 26), 7);
  }
};

// For a case table's screen: rows 1..24 filled as Terminal::FillRows fills them.
inline void FillRows(Terminal& t) { t.FillRows(); }

// One row of a screen table: bytes in, then the expected cursor, one row's text, the
// text attribute and the captured text. Empty or negative fields are not checked.
struct ScreenCase {
  std::string_view name;
  std::string input;
  int x = -1, y = -1;
  int row = 0;
  std::string rowText;
  int attr = -1;
  std::string capture = "\x01";  // "\x01": not checked
  std::string reply = "\x01";
};

// Runs the case whole and again split at every point, with the main loop's work (capture
// text and reply taken) between the two halves; all runs must agree.
inline void CheckCase(TerminalType type, const ScreenCase& c,
                      void (*prepare)(Terminal&) = nullptr) {
  SCOPED_TRACE(std::string(c.name));
  std::string firstDump;
  for (std::size_t split = 0; split <= c.input.size(); ++split) {
    Terminal t(type);
    if (prepare) prepare(t);
    t.Feed(std::string_view(c.input).substr(0, split));
    std::string reply = t.Reply();
    t.Feed(std::string_view(c.input).substr(split));
    reply += t.Reply();
    SCOPED_TRACE("split at " + std::to_string(split));
    if (c.x >= 0) {
      EXPECT_EQ(t.X(), c.x);
    }
    if (c.y >= 0) {
      EXPECT_EQ(t.Y(), c.y);
    }
    if (c.row > 0) {
      EXPECT_EQ(t.Row(c.row), c.rowText);
    }
    if (c.attr >= 0) {
      EXPECT_EQ(t.Attr(), c.attr);
    }
    if (c.capture != "\x01") {
      EXPECT_EQ(t.captured, c.capture);
    }
    if (c.reply != "\x01") {
      EXPECT_EQ(reply, c.reply);
    }
    if (split == 0) {
      firstDump = t.fp.video.Dump();
    } else {
      EXPECT_EQ(t.fp.video.Dump(), firstDump);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace quillon::emutest
