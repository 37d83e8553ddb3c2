// The terminal description the program announces for VT100 ("vt100"), read from the
// system's terminfo: every string capability it lists is either one the emulation
// claims, and then shown working on a screen with the bytes ncurses makes of it (tput),
// or named below as one it leaves to others.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emu_fixture.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace quillon {
namespace {

using emutest::Ext;
using emutest::kEsc;
using emutest::Terminal;

std::string Run(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// The names of the string capabilities of `infocmp -1 vt100`.
std::set<std::string> StringCapabilities() {
  std::set<std::string> names;
  std::istringstream in(Run("infocmp -1 vt100 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '\t') continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && line.find('#') > eq) names.insert(line.substr(1, eq - 1));
  }
  return names;
}

// What ncurses sends for a capability with its parameters.
std::string Tput(const std::string& cap, const std::vector<int>& params = {}) {
  std::string cmd = "tput -T vt100 " + cap;
  for (int p : params) cmd += " " + std::to_string(p);
  return Run(cmd + " 2>/dev/null");
}

struct Capability {
  const char* name;
  std::vector<int> params;
  std::string before;  // fed first, on a screen filled with rows of "a", "b", ...
  std::function<void(Terminal&)> check;
  std::string after = {};  // fed after the capability
};

std::vector<Capability> Claimed() {
  auto at = [](int x, int y) {
    return [x, y](Terminal& t) {
      EXPECT_EQ(t.X(), x);
      EXPECT_EQ(t.Y(), y);
    };
  };
  auto attr = [](int a) { return [a](Terminal& t) { EXPECT_EQ(t.At(1, 1).attr, a) << t.Row(1); }; };
  const std::string home = kEsc + "[H";
  return {
      {"bel", {}, "", [](Terminal& t) { EXPECT_FALSE(t.fp.speaker.events.empty()); }},
      {"blink", {}, home, attr(0x87), "X"},
      {"bold", {}, home, attr(0x0F), "X"},
      {"rev", {}, home, attr(0x70), "X"},
      {"smso", {}, home, attr(0x70), "X"},
      {"smul", {}, home, attr(0x20), "X"},
      {"rmso", {}, home + kEsc + "[7m", attr(0x07), "X"},
      {"rmul", {}, home + kEsc + "[4m", attr(0x07), "X"},
      {"sgr0", {}, home + kEsc + "[1;4;5;7m\x0E", attr(0x07), "X"},
      {"sgr0", {}, home + kEsc + ")0\x0E", [](Terminal& t) { EXPECT_EQ(t.At(1, 1).ch, 'q'); }, "q"},
      {"sgr", {0, 1, 0, 0, 0, 1, 0, 0, 0}, home, attr(0x28), "X"},  // underline, bold
      {"sgr",
       {1, 0, 0, 1, 0, 0, 0, 0, 0},
       home,
       attr(0xF8),
       "X"},  // standout (bold reverse), blink
      {"sgr",
       {0, 0, 0, 0, 0, 0, 0, 0, 1},
       home + Tput("enacs"),
       [](Terminal& t) { EXPECT_EQ(t.At(1, 1).ch, 0xDA); },
       "l"},  // the line set
      {"clear",
       {},
       kEsc + "[5;5H",
       [](Terminal& t) {
         EXPECT_EQ(t.fp.video.Dump().find_first_not_of("\n"), std::string::npos);
         EXPECT_EQ(t.X() * 100 + t.Y(), 101);
       }},
      {"cr", {}, kEsc + "[5;5H", at(1, 5)},
      {"cub", {3}, kEsc + "[5;5H", at(2, 5)},
      {"cub1", {}, kEsc + "[5;5H", at(4, 5)},
      {"cud", {3}, kEsc + "[5;5H", at(5, 8)},
      {"cud1", {}, kEsc + "[5;5H", at(5, 6)},
      {"cuf", {3}, kEsc + "[5;5H", at(8, 5)},
      {"cuf1", {}, kEsc + "[5;5H", at(6, 5)},
      {"cuu", {3}, kEsc + "[5;5H", at(5, 2)},
      {"cuu1", {}, kEsc + "[5;5H", at(5, 4)},
      {"cup", {9, 19}, "", at(20, 10)},
      {"home", {}, kEsc + "[5;5H", at(1, 1)},
      {"csr",
       {4, 9},
       "",
       [](Terminal& t) {
         t.Feed(kEsc + "[10;1H\n");
         EXPECT_EQ(t.Row(5), std::string(80, 'f'));  // the region moved up
         EXPECT_EQ(t.Row(10), "");
         EXPECT_EQ(t.Row(11), std::string(80, 'k'));  // and nothing below it
       }},
      {"ed",
       {},
       kEsc + "[5;5H",
       [](Terminal& t) {
         EXPECT_EQ(t.Row(5), "eeee");
         EXPECT_EQ(t.Row(6), "");
         EXPECT_EQ(t.Row(4), std::string(80, 'd'));
       }},
      {"el", {}, kEsc + "[5;5H", [](Terminal& t) { EXPECT_EQ(t.Row(5), "eeee"); }},
      {"el1",
       {},
       kEsc + "[5;5H",
       [](Terminal& t) { EXPECT_EQ(t.Row(5), std::string(5, ' ') + std::string(75, 'e')); }},
      {"enacs",
       {},
       home,
       [](Terminal& t) {
         t.Feed("\x0Eq\x0Fq");
         EXPECT_EQ(t.At(1, 1).ch, 0xC4);
         EXPECT_EQ(t.At(2, 1).ch, 'q');
       }},
      {"smacs", {}, home, [](Terminal& t) { EXPECT_EQ(t.At(1, 1).ch, 0xC4); }, kEsc + ")0q"},
      {"rmacs",
       {},
       home + kEsc + ")0\x0E",
       [](Terminal& t) { EXPECT_EQ(t.At(1, 1).ch, 'q'); },
       "q"},
      {"ht", {}, home, at(9, 1)},
      {"hts",
       {},
       kEsc + "[1;5H",
       [](Terminal& t) {
         t.Feed("\r\t");
         EXPECT_EQ(t.X(), 5);
       }},
      {"tbc",
       {},
       home,
       [](Terminal& t) {
         t.Feed("\t");
         EXPECT_EQ(t.X(), 80);
       }},
      {"ind",
       {},
       kEsc + "[24;5H",
       [](Terminal& t) {
         EXPECT_EQ(t.Row(1), std::string(80, 'b'));
         EXPECT_EQ(t.Row(24), "");
       }},
      {"ri",
       {},
       home,
       [](Terminal& t) {
         EXPECT_EQ(t.Row(1), "");
         EXPECT_EQ(t.Row(2), std::string(80, 'a'));
       }},
      {"sc", {}, kEsc + "[5;7H", at(7, 5), kEsc + "[20;20H" + Tput("rc")},
      {"rc", {}, kEsc + "[5;7H" + Tput("sc") + kEsc + "[20;20H", at(7, 5)},
      {"rmam",
       {},
       kEsc + "[1;79H",
       [](Terminal& t) {
         t.Feed("XYZ");
         EXPECT_EQ(t.Y(), 1);
         EXPECT_EQ(t.At(80, 1).ch, 'Z');
       }},
      {"smam",
       {},
       kEsc + "[?7l" + kEsc + "[1;79H",
       [](Terminal& t) {
         t.Feed("XYZ");
         EXPECT_EQ(t.Y(), 2);
         EXPECT_EQ(t.At(1, 2).ch, 'Z');
       }},
      {"rs2",
       {},
       kEsc + "[5;10r" + kEsc + "[?7l" + kEsc + "=",
       [](Terminal& t) {
         t.Feed(kEsc + "[24;79HXYZ");  // the whole screen scrolls, wrapping again
         EXPECT_EQ(t.Row(24), "Z");
         EXPECT_EQ(t.emu->EmuKeySequence(0x4737, false), "");  // keypad numeric
       }},
      {"u7",
       {},
       kEsc + "[5;10H",
       [](Terminal& t) {
         EXPECT_EQ(t.Reply(), "\x1b[5;10R");  // in the form of u6, \E[%i%d;%dR
       }},
      {"u9",
       {},
       "",
       [](Terminal& t) {
         // u8: ESC [ ? and digits and semicolons, then c.
         const std::string r = t.Reply();
         ASSERT_GE(r.size(), 4u);
         EXPECT_EQ(r.substr(0, 3), kEsc + "[?");
         EXPECT_EQ(r.back(), 'c');
         EXPECT_EQ(r.find_first_not_of("0123456789;", 3), r.size() - 1);
       }},
  };
}

TEST(Vt100Terminfo, EveryStringCapabilityWorksOnAScreen) {
  const std::set<std::string> caps = StringCapabilities();
  if (caps.empty()) GTEST_SKIP() << "no infocmp or no vt100 entry: install ncurses-bin";
  // Left to others: the printer (mc*), the labels of the PF keys (lf*), the answer
  // formats (u6, u8: checked with u7 and u9), Backspace (the keyboard's own ^H), and the
  // keypad keys a host terminal does not tell from the main keys or that the PC keyboard
  // has elsewhere (ka1 ... kc3, kent, kf0, kf5 ... kf10: the vt100 entry's keypad).
  const std::set<std::string> others = {"mc0", "mc4", "mc5", "lf1", "lf2", "lf3", "lf4", "u6",
                                        "u8",  "kbs", "ka1", "ka3", "kb2", "kc1", "kc3", "kent",
                                        "kf0", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10"};
  // Keys, checked after keypad transmit (smkx) as vim, less and nano send it, and after
  // rmkx; acsc, checked below.
  const std::set<std::string> keys = {"kcub1", "kcud1", "kcuf1", "kcuu1", "kf1",
                                      "kf2",   "kf3",   "kf4",   "smkx",  "rmkx"};
  std::set<std::string> checked = {"acsc"};
  for (const Capability& c : Claimed()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Tput(c.name, c.params);
    ASSERT_FALSE(bytes.empty());
    Terminal t(terminal::Vt100);
    t.FillRows();
    t.Feed(c.before);
    t.Feed(bytes);
    t.Feed(c.after);
    c.check(t);
    checked.insert(c.name);
  }
  checked.insert(keys.begin(), keys.end());
  for (const std::string& cap : caps)
    EXPECT_TRUE(checked.count(cap) || others.count(cap)) << cap << " is neither checked nor left";
}

TEST(Vt100Terminfo, KeysSendWhatTheDescriptionSays) {
  if (StringCapabilities().empty()) GTEST_SKIP() << "no infocmp: install ncurses-bin";
  struct Key {
    const char* cap;
    std::uint16_t word;
  };
  const Key keys[] = {{"kcuu1", Ext(scan::Up)},
                      {"kcud1", Ext(scan::Down)},
                      {"kcuf1", Ext(scan::Right)},
                      {"kcub1", Ext(scan::Left)},
                      {"kf1", Ext(59)},
                      {"kf2", Ext(60)},
                      {"kf3", Ext(61)},
                      {"kf4", Ext(62)}};
  Terminal t(terminal::Vt100);
  t.Feed(Tput("smkx"));
  for (const Key& k : keys) EXPECT_EQ(t.emu->EmuKeySequence(k.word, false), Tput(k.cap)) << k.cap;
  // Without keypad transmit the cursor keys are the ANSI ones, the same key otherwise.
  t.Feed(Tput("rmkx"));
  EXPECT_EQ(t.emu->EmuKeySequence(Ext(scan::Up), false), "\x1b[A");
  EXPECT_EQ(t.emu->EmuKeySequence(Ext(59), false), Tput("kf1"));
}

// acsc: each line-drawing character the description maps, drawn in the alternate set,
// shows the CP437 glyph of its symbol (the scan lines all as the middle line, "not equal"
// as "almost equal" and the diamond as the suit, which is what CP437 has).
TEST(Vt100Terminfo, LineDrawingShowsTheCp437Glyphs) {
  const std::string acsc = Tput("acsc");
  if (acsc.empty()) GTEST_SKIP() << "no tput: install ncurses-bin";
  struct Symbol {
    char acs;
    char32_t unicode;
  };
  const Symbol symbols[] = {
      {'`', U'\u2666'}, {'a', U'\u2592'}, {'f', U'\u00B0'}, {'g', U'\u00B1'}, {'j', U'\u2518'},
      {'k', U'\u2510'}, {'l', U'\u250C'}, {'m', U'\u2514'}, {'n', U'\u253C'}, {'o', U'\u2500'},
      {'p', U'\u2500'}, {'q', U'\u2500'}, {'r', U'\u2500'}, {'s', U'\u2500'}, {'t', U'\u251C'},
      {'u', U'\u2524'}, {'v', U'\u2534'}, {'w', U'\u252C'}, {'x', U'\u2502'}, {'y', U'\u2264'},
      {'z', U'\u2265'}, {'{', U'\u03C0'}, {'|', U'\u2248'}, {'}', U'\u00A3'}, {'~', U'\u00B7'}};
  int seen = 0;
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const char acs = acsc[i], sent = acsc[i + 1];
    SCOPED_TRACE(std::string(1, acs));
    const Symbol* s = nullptr;
    for (const Symbol& x : symbols)
      if (x.acs == acs) s = &x;
    ASSERT_NE(s, nullptr) << "a symbol without an expected glyph";
    Terminal t(terminal::Vt100);
    t.Feed(Tput("enacs") + Tput("smacs") + std::string(1, sent) + Tput("rmacs") + "q");
    EXPECT_EQ(t.At(1, 1).ch, UnicodeToCp437(s->unicode));
    EXPECT_EQ(t.At(2, 1).ch, 'q');
    ++seen;
  }
  EXPECT_GT(seen, 20);
}

}  // namespace
}  // namespace quillon
