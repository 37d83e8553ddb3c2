// A Linux shell called through the system's sshd and telnetd on 127.0.0.1 in ANSI, ANSI
// BBS and AVATAR/0+ (its ANSI layer), as a new user would: the host takes us for an "ansi"
// terminal, and vim, less, nano and top, driven by keys, show the same screens (text and colours,
// cell by cell) as in a reference terminal, tmux itself with TERM=ansi at the same size. Bash's
// line editing and the sequences a shell user prints work too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen_cells.h"
#include "temp_dir.h"
#include "tmux_harness.h"
#include "unix_host_harness.h"

namespace quillon::e2e {
namespace {

// A call: how, and in which of the emulations that draw ANSI (its key in the terminal-type
// menu and its name in the status line).
struct Call {
  Transport transport;
  const char* typeKey;
  const char* typeName;
  const char* label;
};

class UnixHost : public ::testing::TestWithParam<Call>, protected UnixHostCall {
 protected:
  void SetUp() override {
    if (!HaveHostTools({"/usr/bin/vim", "/usr/bin/less", "/usr/bin/nano", "/usr/bin/top"}))
      GTEST_SKIP() << "needs openssh-server, inetutils-telnetd, vim, less, nano, procps "
                      "(scripts/install-deps)";
    SessionOptions o;
    o.args = {"/O"};
    o.home = UnixKeys();
    const Call& call = GetParam();
    Dial(call.transport, "ansi", o, [&](TmuxSession& q) {
      q.Key(call.typeKey);
      ASSERT_TRUE(q.WaitFor(call.typeName)) << q.Screen();
    });
  }

  // A home whose key file sends what bash takes for End (ESC [F) instead of the boards'
  // ESC [K, as a user who calls Unix hosts sets it; the other keys as they come.
  std::string UnixKeys() {
    std::string keys = ReadFile(std::string(QUILLON_SOURCE_DIR) + "/data/QUILLON.KEY");
    const std::size_t end = keys.find("END     ^[[K");
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos) keys.replace(end, 12, "END     ^[[F");
    std::ofstream(homeDir_.dir() + "QUILLON.KEY", std::ios::binary) << keys;
    return homeDir_.dir();
  }

  // Waits until the reference shows `marker` and Quillon's emulation area agrees with it
  // under the mask; on the deadline, fails with the differences.
  void ExpectSameScreen(const std::string& what, const std::string& marker,
                        const CellMask& mask = {}) {
    std::string diff;
    const bool same = TmuxSession::WaitUntil(
        [&] {
          const CellRows ref = ParseCells(reference_->ScreenWithColours(), kRows);
          if (CellText(ref).find(marker) == std::string::npos) {
            diff = "the reference never showed \"" + marker + "\"\n" + CellText(ref);
            return false;
          }
          const CellRows got = ParseCells(quillon_->ScreenWithColours(), kRows);
          diff = CompareScreens(got, ref, mask);
          return diff.empty();
        },
        20000);
    EXPECT_TRUE(same) << what << "\n" << diff;
  }

  // The shell's prompt again in both (a program that ends may drop what was typed ahead),
  // then a cleared screen.
  void BackToShell() {
    const auto lastRow = [](const std::string& screen) {
      std::string last;
      std::istringstream in(screen);
      for (std::string row; std::getline(in, row);)
        if (!row.empty()) last = row;
      return last;
    };
    for (TmuxSession* s : {quillon_.get(), reference_.get()})
      ASSERT_TRUE(TmuxSession::WaitUntil([&] {
        return lastRow(CellText(ParseCells(s->ScreenWithColours(), kRows))) == "$";
      })) << s->Screen();
    Type("clear\r");
    ASSERT_TRUE(TmuxSession::WaitUntil([&] {
      return CellText(ParseCells(reference_->ScreenWithColours(), kRows)).rfind("$\n", 0) == 0;
    })) << reference_->Screen();
    ExpectSameScreen("the shell after clear", "$");
  }

  TempDir homeDir_{"e2e"};
};

TEST_P(UnixHost, ShellUsersSequencesAndLineEditing) {
  TmuxSession& q = *quillon_;
  // The host has the terminal description of our name.
  q.Type("echo $TERM; tput cols; tput lines\r");
  ASSERT_TRUE(q.WaitUntil([&] {
    return Rows(q.Screen(), "ansi") == 1 && Rows(q.Screen(), "24") == 1;
  })) << q.Screen();
  EXPECT_EQ(Rows(q.Screen(), "80"), 1) << q.Screen();

  struct Printed {
    std::string command, shown;
  } printed[] = {
      {"printf 'abc\\e7def\\e8X\\n'", "abcXef"}, {"printf 'abcdef\\r\\e[2@XY\\n'", "XYabcdef"},
      {"printf 'abcdef\\r\\e[2P\\n'", "cdef"},   {"printf 'abcdef\\r\\e[2X\\n'", "  cdef"},
      {"printf 'ab\\e[5Gcd\\n'", "ab  cd"},      {"printf 'x\\e[3b\\n'", "xxxx"},
  };
  for (const Printed& p : printed) {
    q.Type(p.command + "\r");
    ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), p.shown) == 1; })) << p.command << "\n"
                                                                             << q.Screen();
  }

  // The host cursor hides and comes back.
  ASSERT_TRUE(q.CursorShown());
  q.Type("printf '\\e[?25l'\r");
  ASSERT_TRUE(q.WaitUntil([&] { return !q.CursorShown(); })) << q.Screen();
  q.Type("printf '\\e[?25h'\r");
  ASSERT_TRUE(q.WaitUntil([&] { return q.CursorShown(); })) << q.Screen();

  // 256 colours: red, not blinking white.
  q.Type("clear; printf '\\e[38;5;196mred\\e[0m\\n'\r");
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), "red") == 1; })) << q.Screen();
  {
    const CellRows cells = ParseCells(q.ScreenWithColours(), kRows);
    int found = 0;
    for (const auto& row : cells)
      if (row[0].ch == U'r' && row[1].ch == U'e' && row[2].ch == U'd' && row[3].ch == U' ') {
        ++found;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(QuillonAttribute(row[c]), 0x04) << c;
      }
    EXPECT_EQ(found, 1) << q.Screen();
  }

  // Home, then text: inserted before what was typed.
  q.Type("clear\r");
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), "$") == 1; })) << q.Screen();
  q.Type("echo abc");
  ASSERT_TRUE(q.WaitFor("$ echo abc")) << q.Screen();
  q.Key("Home");
  q.Type("XY");
  ASSERT_TRUE(q.WaitFor("$ XYecho abc")) << q.Screen();
  q.Key("C-e");
  q.Key("C-u");
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), "$") == 1; })) << q.Screen();

  // Arrows and End: "echo bc", Home, five times right, "a", left, "-", End, "d".
  q.Type("echo bc");
  ASSERT_TRUE(q.WaitFor("$ echo bc")) << q.Screen();
  q.Key("Home");
  for (int i = 0; i < 5; ++i) q.Key("Right");
  q.Type("a");
  ASSERT_TRUE(q.WaitFor("$ echo abc")) << q.Screen();
  q.Key("Left");
  q.Type("-");
  ASSERT_TRUE(q.WaitFor("$ echo -abc")) << q.Screen();
  q.Key("End");
  q.Type("d\r");
  ASSERT_TRUE(q.WaitUntil([&] { return Rows(q.Screen(), "-abcd") == 1; })) << q.Screen();
}

// top's screen: the rows above its column headers change by themselves; in the process
// rows only the command's column is text to compare.
CellMask TopMask(TmuxSession& reference) {
  int header = 6;
  TmuxSession::WaitUntil([&] {
    const std::string text = CellText(ParseCells(reference.ScreenWithColours(), kRows));
    const std::size_t at = text.find("  PID USER");
    if (at == std::string::npos) return false;
    header = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    return true;
  });
  return [header](int row, int col) {
    if (row < header) return CellCheck::Skip;
    if (row == header || col >= 71) return CellCheck::Full;
    return CellCheck::Colours;
  };
}

TEST_P(UnixHost, FullScreenProgramsLookAsInAReferenceTerminal) {
  // vim, with colours from its syntax highlighting: scrolling down line by line, a line
  // deleted, a line opened above, text inserted.
  Type("vim -u NONE -i NONE -N -n -c 'syntax on' -c 'set ruler' prog.c\r");
  ExpectSameScreen("vim started", "/* part 1 */");
  Type(std::string(30, 'j'));
  ExpectSameScreen("vim after 30 times j", "31,1");
  Type("3dd");
  ExpectSameScreen("vim after 3dd", "3 fewer lines");
  Type("Onew line");
  ExpectSameScreen("vim inserting a line", "-- INSERT --");
  Key("Escape");
  ExpectSameScreen("vim after Esc", "31,8");
  Type(":q!\r");
  BackToShell();

  // less: a page on, two lines back.
  Type("less numbers.txt\r");
  ExpectSameScreen("less started", "023");
  Type(" ");
  ExpectSameScreen("less after Space", "046");
  Type("k");
  Type("k");
  ExpectSameScreen("less after k k", "044");
  Type("q");
  BackToShell();

  // nano: title at the top, help lines at the bottom, typed text, the question on leaving.
  Type("nano --ignorercfiles notes.txt\r");
  ExpectSameScreen("nano started", "^G Help");
  Type("hello world\rsecond line");
  ExpectSameScreen("nano with text", "second line");
  Key("C-x");
  ExpectSameScreen("nano asking", "Save modified buffer");
  Type("n");
  BackToShell();

  // top showing the shell alone, with its whole command line (c) and without the load
  // line (l). The summary (the clock, loads, memory) is not compared, nor the process's
  // figures but by their colours.
  Type("top -d 100 -p $$\r");
  ExpectSameScreen("top started", "COMMAND", TopMask(*reference_));
  Type("l");
  Type("c");
  ExpectSameScreen("top after l and c", "bash --n", TopMask(*reference_));
  Type("q");
  BackToShell();
}

INSTANTIATE_TEST_SUITE_P(Calls, UnixHost,
                         ::testing::Values(Call{Transport::Ssh, "a", "ANSI      ", "SshAnsi"},
                                           Call{Transport::Telnet, "a", "ANSI      ", "TelnetAnsi"},
                                           Call{Transport::Ssh, "b", "ANSI BBS ", "SshAnsiBbs"},
                                           Call{Transport::Telnet, "v", "AVATAR/0+",
                                                "TelnetAvatar"}),
                         [](const ::testing::TestParamInfo<Call>& i) { return i.param.label; });

}  // namespace
}  // namespace quillon::e2e
