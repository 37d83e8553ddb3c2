// A Linux shell called through the system's sshd and telnetd on 127.0.0.1 in the VT100
// emulation, as a new user would: the host takes us for a "vt100", and vim, less, nano,
// top and vttest's screens, driven by keys, look the same (text and attributes, cell by
// cell) as in a reference terminal, tmux itself running the same shell with TERM=vt100
// at the same size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "screen_cells.h"
#include "temp_dir.h"
#include "tmux_harness.h"
#include "unix_host_harness.h"

namespace quillon::e2e {
namespace {

// The last kRows rows of a pane's text (Screen() has the pane's history before them).
std::string Visible(TmuxSession& t) {
  const std::string all = t.Screen();
  std::size_t at = all.size();
  for (int n = 0; n <= kRows && at > 0; ++n) at = all.rfind('\n', at - 1);
  return at == std::string::npos ? all : all.substr(at + 1);
}

// How the VT100 emulation shows what a program asked of a vt100: light grey on black,
// underline black on green, reverse the two swapped, bold the bright foreground, blink.
std::uint8_t Vt100Attribute(const ShownCell& c) {
  int fg = 7, bg = 0;
  if (c.underline) {
    fg = 0;
    bg = 2;
  }
  if (c.reverse) std::swap(fg, bg);
  if (c.bold) fg |= 8;
  return static_cast<std::uint8_t>(fg | bg << 4 | (c.blink ? 0x80 : 0));
}

// tmux's capture shows the line-drawing set as its ASCII letters between SO and SI; here
// they become what the emulation draws for them in UTF-8: the CP437 glyphs, the scan
// lines all as the middle line, "not equal" as "almost equal", the diamond as the card
// suit, the control pictures as a small square.
std::string WithLineDrawing(const std::string& capture) {
  static const char* const kGlyphs[32] = {
      " ",      "\u2666", "\u2592", "\u25A0", "\u25A0", "\u25A0", "\u25A0", "\u00B0",
      "\u00B1", "\u25A0", "\u25A0", "\u2518", "\u2510", "\u250C", "\u2514", "\u253C",
      "\u2500", "\u2500", "\u2500", "\u2500", "\u2500", "\u251C", "\u2524", "\u2534",
      "\u252C", "\u2502", "\u2264", "\u2265", "\u03C0", "\u2248", "\u00A3", "\u00B7"};
  std::string out;
  bool graphics = false;
  for (std::size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (c == '\x0E' || c == '\x0F') {
      graphics = c == '\x0E';
    } else if (c == '\x1b') {  // a sequence goes through whole
      std::size_t j = i + 1;
      if (j < capture.size() && capture[j] == '[')
        while (++j < capture.size() && !(capture[j] >= 0x40 && capture[j] <= 0x7E)) {
        }
      out += capture.substr(i, j - i + 1);
      i = j;
    } else if (graphics && c >= 0x5F && c <= 0x7E) {
      out += kGlyphs[c - 0x5F];
    } else {
      out += c;
    }
  }
  return out;
}

// A reference screen as Quillon's VT100 should show it, in the colours that the screen
// comparison reads as those PC attributes.
CellRows AsVt100Shows(CellRows rows) {
  constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour to ANSI colour
  for (auto& row : rows)
    for (ShownCell& c : row) {
      const std::uint8_t a = Vt100Attribute(c);
      ShownCell shown;
      shown.ch = c.ch;
      shown.fg = kAnsiOf[a & 7] + (a & 8);
      shown.bg = kAnsiOf[(a >> 4) & 7];
      shown.blink = (a & 0x80) != 0;
      c = shown;
    }
  return rows;
}

class UnixHostVt100 : public ::testing::TestWithParam<Transport>, protected UnixHostCall {
 protected:
  void SetUp() override {
    if (!HaveHostTools(
            {"/usr/bin/vim", "/usr/bin/less", "/usr/bin/nano", "/usr/bin/top", "/usr/bin/vttest"}))
      GTEST_SKIP() << "needs openssh-server, inetutils-telnetd, vim, less, nano, procps, "
                      "vttest (scripts/install-deps)";
    SessionOptions o;
    o.args = {"/O"};
    // "1" on the terminal types is VT100.
    Dial(GetParam(), "vt100", o, [](TmuxSession& q) {
      q.Type("1");
      ASSERT_TRUE(q.WaitUntil([&] { return q.Screen().find("Terminaltypes") == std::string::npos; }))
          << q.Screen();
      ASSERT_TRUE(q.WaitFor("VT100")) << q.Screen();
    });
    if (HasFatalFailure()) return;
    // Both start on a cleared screen.
    Type("clear\r");
    ExpectSameScreen("the shell after clear", "$");
  }

  // Waits until the reference shows `marker` on a screen drawn after the one compared
  // last (tmux keeps a cleared screen in its history), and Quillon's emulation area agrees with it
  // under the mask; on the deadline, fails with the differences.
  void ExpectSameScreen(const std::string& what, const std::string& marker,
                        const CellMask& mask = {}) {
    std::string diff, refText;
    const bool same = TmuxSession::WaitUntil(
        [&] {
          refText = reference_->Screen();  // with its history: a screen drawn again counts
          if (Visible(*reference_).find(marker) == std::string::npos || refText == lastReference_) {
            diff = "the reference never showed \"" + marker + "\" on a new screen\n" + refText;
            return false;
          }
          const CellRows ref =
              AsVt100Shows(ParseCells(WithLineDrawing(reference_->ScreenWithColours()), kRows));
          const CellRows got = ParseCells(quillon_->ScreenWithColours(), kRows);
          diff = CompareScreens(got, ref, mask);
          return diff.empty();
        },
        20000);
    EXPECT_TRUE(same) << what << "\n" << diff;
    lastReference_ = refText;
  }

  // The shell's prompt again in both (the program has ended), on a cleared screen.
  void BackToShell() {
    for (TmuxSession* t : {quillon_.get(), reference_.get()})
      EXPECT_TRUE(t->WaitUntil([&] { return Rows(t->Screen(), "$") >= 1; })) << t->Screen();
    Type("clear\r");
    ExpectSameScreen("the shell after clear", "$");
  }

  // The rows of Quillon's screen from `first` (1-based) that start with a number, as numbers.
  std::vector<int> NumberedRows() {
    std::vector<int> out;
    std::istringstream in(quillon_->Screen());
    int row = 0;
    for (std::string line; std::getline(in, line) && ++row <= kRows;)
      if (line.size() == 3 && std::isdigit(static_cast<unsigned char>(line[0])))
        out.push_back(std::atoi(line.c_str()));
    return out;
  }

  std::string lastReference_;
};

TEST_P(UnixHostVt100, TheHostKnowsUsAndWhatAShellUserPrints) {
  TmuxSession& q = *quillon_;
  Type("echo $TERM; tput cols; tput lines\r");
  ASSERT_TRUE(q.WaitUntil([&] {
    return Rows(q.Screen(), "vt100") == 1 && Rows(q.Screen(), "24") == 1;
  })) << q.Screen();
  EXPECT_EQ(Rows(q.Screen(), "80"), 1) << q.Screen();
  ExpectSameScreen("echo $TERM", "vt100");
  struct Printed {
    std::string command, shown;
    std::string reference;  // the text of the reference's capture, when it differs
  } printed[] = {
      {"printf 'abc\\e7def\\e8X\\n'", "abcXef"},
      {"printf '\\e(0lqqk\\e(B\\n'", "\u250C\u2500\u2500\u2510", "lqqk"},
      {"printf 'abcdef\\r\\e[2P\\n'", "cdef"},
      {"printf 'abcdef\\r\\e[4hXY\\e[4l\\n'", "XYabcdef"},
      {"printf 'ab\\e[1;5mcd\\e[m\\n'", "abcd"},
  };
  for (const Printed& p : printed) {
    Type(p.command + "\r");
    ExpectSameScreen(p.command, p.reference.empty() ? p.shown : p.reference);
    EXPECT_EQ(Rows(q.Screen(), p.shown), 1) << q.Screen();
  }
}

// The keys a Unix host expects from a VT100, as cat -v shows them; Home and End edit
// bash's line.
TEST_P(UnixHostVt100, KeysReachTheHostAsAVt100Sends) {
  TmuxSession& q = *quillon_;
  Type("cat -v\r");
  ExpectSameScreen("cat started", "cat -v");
  for (const char* key :
       {"F1", "F2", "F3", "F4", "Home", "End", "Insert", "Delete", "Up", "Down", "Right", "Left"})
    Key(key);
  Type("\r");
  const std::string sent = "^[OP^[OQ^[OR^[OS^[[1~^[[4~^[[2~^[[3~^[[A^[[B^[[C^[[D";
  // The terminal driver echoes the line, then cat writes it.
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), sent) >= 1; })) << q.Screen();
  ExpectSameScreen("what the keys sent", sent);
  Key("C-c");
  BackToShell();

  Type("echo abc");
  ExpectSameScreen("a command typed", "$ echo abc");
  Key("Home");
  Type("XY");
  ExpectSameScreen("Home, then text", "$ XYecho abc");
  Key("End");
  Type("d\r");
  ExpectSameScreen("End, then text", "XYecho: command not found");
  EXPECT_NE(q.Screen().find("$ XYecho abcd\n"), std::string::npos) << q.Screen();
}

TEST_P(UnixHostVt100, FullScreenProgramsLookAsInAReferenceTerminal) {
  // vim on 200 numbered lines: 30 times j shows lines 9 to 31; then the cursor keys
  // (vim asks for the application cursor keys) and a page back.
  Type("vim -u NONE -i NONE -N -n numbers.txt\r");
  ExpectSameScreen("vim started", "023");
  Type(std::string(30, 'j'));
  ExpectSameScreen("vim after 30 times j", "031");
  std::vector<int> shown = NumberedRows();
  ASSERT_FALSE(shown.empty()) << quillon_->Screen();
  EXPECT_EQ(shown.front(), 9) << quillon_->Screen();
  EXPECT_EQ(shown.back(), 31) << quillon_->Screen();
  for (int i = 0; i < 25; ++i) Key("Up");
  ExpectSameScreen("vim after 25 times Up", "006");
  Key("Down");
  Type("dd");
  ExpectSameScreen("vim after dd", "008");
  Type("Onew line");
  ExpectSameScreen("vim inserting a line", "new line");
  // Esc alone (a key typed right after it would make it Alt with that key).
  Key("Escape");
  ExpectSameScreen("vim after Esc", "new line");
  Type(":q!\r");
  BackToShell();

  // less: a page on, two lines back.
  Type("less numbers.txt\r");
  ExpectSameScreen("less started", "023");
  Type(" ");
  ExpectSameScreen("less after Space", "046");
  Type("k");
  ExpectSameScreen("less after k", "045");
  Type("k");
  ExpectSameScreen("less after k k", "044");
  shown = NumberedRows();
  ASSERT_GE(shown.size(), 3u) << quillon_->Screen();
  EXPECT_EQ(shown[0], 22);
  EXPECT_EQ(shown[1], 23);
  EXPECT_EQ(shown[2], 24);
  Type("q");
  BackToShell();

  // nano: title at the top, help lines at the bottom, typed text, the question on leaving.
  Type("nano --ignorercfiles notes.txt\r");
  ExpectSameScreen("nano started", "^G Help");
  {
    std::istringstream in(quillon_->Screen());
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_GE(rows.size(), 24u);
    EXPECT_NE(rows[0].find("GNU nano"), std::string::npos) << quillon_->Screen();
    EXPECT_NE(rows[22].find("^G Help"), std::string::npos) << quillon_->Screen();
    EXPECT_NE(rows[23].find("^X Exit"), std::string::npos) << quillon_->Screen();
  }
  Type("hello world\rsecond line");
  ExpectSameScreen("nano with text", "second line");
  Key("C-x");
  ExpectSameScreen("nano asking", "Save modified buffer");
  Type("n");
  BackToShell();

  // top showing the shell alone: its summary rows and the shell's own row (each call's
  // shell is another process) change and are compared by their attributes only. The
  // header's last column is left out: top writes the header to the last column and
  // erases the rest of the line from there; a VT100 erases that column (its cursor stands
  // on it, the wrap pending), tmux keeps it.
  const CellMask topMask = [](int row, int col) {
    if (row == 6 && col == 79) return CellCheck::Skip;
    return row < 6 || row == 7 ? CellCheck::Colours : CellCheck::Full;
  };
  Type("top -d 100 -p $$\r");
  ExpectSameScreen("top started", "COMMAND", topMask);
  Type("c");
  ExpectSameScreen("top after c", "COMMAND", topMask);
  Type("q");
  BackToShell();
}

// Quillon's emulation area as text rows.
std::vector<std::string> TextRows(TmuxSession& t) {
  std::vector<std::string> rows;
  std::istringstream in(CellText(ParseCells(t.ScreenWithColours(), kRows)));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  rows.resize(kRows);
  return rows;
}

// vttest's screens where tmux is not a VT100: there the cells that differ are left out
// of the comparison, and Quillon's screen is held to what vttest says it must show.
struct Deviation {
  std::string test;
  int screen;
  CellMask mask;
  std::function<void(const std::vector<std::string>&)> check;
};

std::vector<Deviation> TmuxDeviations() {
  // Autowrap mixed with control characters (80 columns, then 80 as the 132 test):
  // "the left/right margins should have letters in order"; tmux loses some to the
  // wrong margin.
  const auto autowrap = [](const std::vector<std::string>& rows) {
    for (int i = 0; i < 18; ++i)
      EXPECT_EQ(rows[2 + i], std::string(1, static_cast<char>('I' + i)) + std::string(78, ' ') +
                                 static_cast<char>('i' + i))
          << "row " << 3 + i;
  };
  const CellMask letters = [](int row, int) {
    return row >= 2 && row <= 20 ? CellCheck::Skip : CellCheck::Full;
  };
  return {
      {"cursor movements", 3, letters, autowrap},
      {"cursor movements", 4, letters, autowrap},
      // Origin mode: tmux puts the bottom line of the region at the top.
      {"screen features", 11, [](int, int) { return CellCheck::Skip; },
       [](const std::vector<std::string>& rows) {
         EXPECT_EQ(rows[22],
                   "This line should be the one above the bottom of the screen. Push <RETURN>");
         EXPECT_EQ(rows[23], "Origin mode test. This line should be at the bottom of the screen.");
         for (int r = 0; r < 22; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
       }},
      // tmux has no British set ("#" is the pound) and takes the alternate ROM's
      // graphics (set 2) for ASCII.
      {"character sets", 1,
       [](int row, int col) {
         if (row == 7 && (col == 12 || col == 50)) return CellCheck::Skip;
         return row == 20 || row == 21 ? CellCheck::Skip : CellCheck::Full;
       },
       [](const std::vector<std::string>& rows) {
         EXPECT_EQ(rows[7].substr(10, 5), "!\"\u00A3$") << rows[7];
         EXPECT_EQ(rows[20], rows[12]);
         EXPECT_EQ(rows[21], rows[13]);
       }},
  };
}

// vttest's screens: cursor movements, screen features, character sets and the VT102's
// insert and delete, each screen compared as it comes (Enter goes to the next).
TEST_P(UnixHostVt100, VttestScreensLookAsInAReferenceTerminal) {
  const auto ended = [](const std::string& screen) {
    return screen.find("Push <RETURN>") != std::string::npos ||
           screen.find("Enter choice number") != std::string::npos;
  };
  const std::vector<Deviation> deviations = TmuxDeviations();
  // The emulation has 80 columns only: vttest's screens for 132 are drawn in 80 too.
  Type("vttest 24x80.80\r");
  ExpectSameScreen("vttest's menu", "Enter choice number");
  for (const std::string test :
       {"cursor movements", "screen features", "character sets", "VT102 features"}) {
    Type(std::string(test == "VT102 features"    ? "8"
                     : test == "character sets"  ? "3"
                     : test == "screen features" ? "2"
                                                 : "1") +
         "\r");
    for (int screen = 1;; ++screen) {
      ASSERT_LT(screen, 30) << test << ": no way back to the menu";
      // A screen is done when it asks for Enter (or is the menu again).
      ASSERT_TRUE(reference_->WaitUntil([&] {
        const std::string now = Visible(*reference_);
        const bool menu = now.find("Enter choice number") != std::string::npos;
        return reference_->Screen() != lastReference_ && ended(now) && !(screen == 1 && menu);
      })) << test
          << ", screen " << screen << "\n"
          << Visible(*reference_);
      const bool menu = Visible(*reference_).find("Enter choice number") != std::string::npos;
      const std::string what = test + ", screen " + std::to_string(screen);
      const Deviation* d = nullptr;
      for (const Deviation& x : deviations)
        if (x.test == test && x.screen == screen) d = &x;
      ExpectSameScreen(what, "", d != nullptr ? d->mask : CellMask{});
      if (d != nullptr) {
        SCOPED_TRACE(what);
        d->check(TextRows(*quillon_));
      }
      if (HasFailure()) return;
      if (menu) break;
      Type("\r");
    }
  }
  Type("0\r");
  BackToShell();
}

INSTANTIATE_TEST_SUITE_P(Transports, UnixHostVt100,
                         ::testing::Values(Transport::Ssh, Transport::Telnet),
                         [](const ::testing::TestParamInfo<Transport>& i) {
                           return i.param == Transport::Ssh ? "Ssh" : "Telnet";
                         });

}  // namespace
}  // namespace quillon::e2e
