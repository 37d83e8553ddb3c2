/*
 * Tests the helpers for text, numbers, dates, files, command line words and key input, mostly with
 * tables of inputs and expected results. The text helpers change their argument in place, so the
 * loops work on a copy of each case. File tests use a real temporary directory through Dos, while
 * time and keys come from fakes. The key waits therefore run on a virtual clock, and the tests can
 * check their length without really waiting.
 */
#include "screen/utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_platform.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Bytes 84h and 8Eh are a small and a capital umlaut in CP437 and must not turn into each other.
// The brace follows "z" directly in ASCII, so it catches a range that is one too wide.
TEST(Text, CaseChangesOnlyPlainLetters) {
  std::string s = "abc XYZ 123 \x84\x8E{}";
  UpperCase(s);
  EXPECT_EQ(s, "ABC XYZ 123 \x84\x8E{}");
  LowerCase(s);
  EXPECT_EQ(s, "abc xyz 123 \x84\x8E{}");
}

TEST(Text, TrimRightRemovesOnlyTrailingBlanks) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"  ab  ", "  ab"}, {"   ", ""}, {"", ""}, {"a\t", "a\t"}}) {
    std::string s = in;
    TrimRight(s);
    EXPECT_EQ(s, out) << "[" << in << "]";
  }
}

// The token ends at the first character found in the delimiter set; that character is dropped and
// the rest stays in s. Leading delimiters are not skipped, so " A" gives an empty token and leaves
// "A".
TEST(Text, TakeToken) {
  struct Case {
    std::string s, delimiters, token, rest;
  };
  for (const Case& c : std::vector<Case>{
           {"ABC DEF", " ", "ABC", "DEF"},
           {"ABC", " ", "ABC", ""},
           {" A", " ", "", "A"},
           {"", " ", "", ""},
           {"a,b;c", ";,", "a", "b;c"},
           // The upper-case form of the character is looked up.
           {"abxcd", "X", "ab", "cd"},
           {"abxcd", "x", "abxcd", ""},
       }) {
    std::string s = c.s;
    EXPECT_EQ(TakeToken(s, c.delimiters), c.token) << c.s;
    EXPECT_EQ(s, c.rest) << c.s;
  }
}

TEST(Text, RemoveCharsAndStripTilde) {
  std::string s = "a-b_c-d";
  RemoveChars(s, "-_");
  EXPECT_EQ(s, "abcd");
  // In the longer case below, the first 20 characters are "~A~" and the 17 letters b to r, so 18
  // remain once both tildes are gone.
  EXPECT_EQ(StripTilde("~F~ile"), "File");
  // Cut to 20 characters before the tildes go.
  EXPECT_EQ(StripTilde("~A~bcdefghijklmnopqrstuvwxyz"), "Abcdefghijklmnopqr");
}

// The search ignores case and doesn't look again at text it has inserted, or "A" to "AA" would
// never end. An empty search text changes nothing.
TEST(Text, ReplaceAll) {
  struct Case {
    std::string s, find, replacement, result;
  };
  for (const Case& c : std::vector<Case>{
           {"x[BAUD]y[Baud]", "[baud]", "2400", "x2400y2400"},
           {"A", "A", "AA", "AA"},
           {"aaa", "a", "", ""},
           {"abc", "", "x", "abc"},
           {"abc", "abcd", "x", "abc"},
       }) {
    std::string s = c.s;
    ReplaceAll(s, c.find, c.replacement);
    EXPECT_EQ(s, c.result) << c.s;
  }
  // The result is limited to 255 characters: after 250 dots only five of the replacement's seven
  // digits fit.
  std::string longText = std::string(250, '.') + "%p%p";
  ReplaceAll(longText, "%p", "1234567");
  EXPECT_EQ(longText, std::string(250, '.') + "12345");
}

TEST(Text, FillString) {
  EXPECT_EQ(FillString('-', 3), "---");
  EXPECT_EQ(FillString('-', 0), "");
  EXPECT_EQ(FillString('-', -2), "");
  EXPECT_EQ(FillString('-', 300).size(), 255u);
}

// Text that isn't a number gives 0, so callers can't tell it from a real "0". Leading blanks are
// accepted and trailing ones are not. "$" marks hex and comes after the sign. Eight hex digits may
// fill all 32 bits, so $FFFFFFFF is -1, whereas decimal 2147483648 is out of range and gives 0.
TEST(Numbers, StrToIntDef0) {
  for (const auto& [text, value] : std::vector<std::pair<std::string, std::int32_t>>{
           {"12x", 0},
           {"-5", -5},
           {"$1b", 27},
           {"  42", 42},
           {"+7", 7},
           {"-$10", -16},
           {"$FFFFFFFF", -1},
           {"2147483647", 2147483647},
           {"-2147483648", INT32_MIN},
           {"2147483648", 0},
           {"99999999999999999999", 0},
           {"$123456789", 0},
           {"42 ", 0},
           {"", 0},
           {"  ", 0},
           {"-", 0},
           {"$", 0},
           {"abc", 0},
           {"0", 0},
       })
    EXPECT_EQ(StrToIntDef0(text), value) << "[" << text << "]";
}

// The second argument is a minimum width: shorter numbers are padded on the left, longer ones are
// not cut.
TEST(Numbers, Formatting) {
  EXPECT_EQ(IntToStrZ(5, 2), "05");
  EXPECT_EQ(IntToStrZ(123, 2), "123");
  EXPECT_EQ(IntToStrZ(0, 4), "0000");
  EXPECT_EQ(IntToStr(42, 5), "   42");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(123456, 2), "123456");
  EXPECT_EQ(Hex4(0xBEEF), "BEEF");
  EXPECT_EQ(Hex4(0x0A), "000A");
}

TEST(DateTime, TextsFromTheClock) {
  VirtualClock clock;
  clock.Set(1993, 5, 5, 21, 7, 45);
  EXPECT_EQ(TimeText(clock), "21:07:45");
  EXPECT_EQ(DateTextNumeric(clock), "05-05-1993");
  EXPECT_EQ(DateTextMonth(clock), "05-Mei-1993");
  // The parts are year less 1900, month, day, weekday, hour, minute and second: 93 05 05 03 21 07
  // 45. Weekdays count from Sunday as 00, as the second date shows, and its year part is 2001 -
  // 1900 = 101.
  EXPECT_EQ(LogStamp(clock), "93050503210745");  // a Wednesday
  clock.Set(2001, 10, 7, 9, 3, 1);
  EXPECT_EQ(DateTextMonth(clock), "07-Okt-2001");
  // From 2000 on the year part has three digits.
  EXPECT_EQ(LogStamp(clock), "101100700090301");
}

TEST(Files, ExistsAndDirExists) {
  TempDir t{"utils"};
  const Dos dos;
  t.Write("Quillon.Col");
  fs::create_directory(t.dir() + "sub");
  fs::create_directory(t.dir() + "empty");
  EXPECT_FALSE(FileExists(dos, ""));
  EXPECT_TRUE(FileExists(dos, t.dir() + "Quillon.Col"));
  // The name is found whatever its case, even where the host's file system tells cases apart.
  EXPECT_TRUE(FileExists(dos, t.dir() + "QUILLON.COL"));
  EXPECT_TRUE(FileExists(dos, t.dir() + "*.col"));
  // A directory counts as existing here, so FileExists alone doesn't prove that a name can be
  // opened as a file.
  EXPECT_TRUE(FileExists(dos, t.dir() + "sub"));
  EXPECT_FALSE(FileExists(dos, t.dir() + "nothing"));
  EXPECT_FALSE(FileExists(dos, t.dir() + "gone/file"));

  EXPECT_TRUE(DirExists(dos, t.dir() + "sub/"));
  EXPECT_TRUE(DirExists(dos, t.dir() + "empty/"));
  EXPECT_TRUE(DirExists(dos, "/"));
  EXPECT_FALSE(DirExists(dos, t.dir() + "gone/"));
  EXPECT_FALSE(DirExists(dos, t.dir() + "Quillon.Col/"));
  EXPECT_FALSE(DirExists(dos, ""));
}

// Resolves "." and "..", adds the closing slash and then cuts to the capacity. With a capacity of
// 8 the cut takes the slash too, so a caller can't rely on it when the path is too long.
TEST(Files, NormaliseDir) {
  const Dos dos;
  struct Case {
    std::string in;
    std::size_t capacity;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {"/Down/./Load/../Files", 79, "/Down/Files/"},
           {"/Down/Files/", 79, "/Down/Files/"},
           {"/", 79, "/"},
           {"/abcdefgh/ij", 8, "/abcdefg"},
       }) {
    std::string dir = c.in;
    NormaliseDir(dos, dir, c.capacity);
    EXPECT_EQ(dir, c.out) << c.in;
  }
  std::string relative = "sub";
  NormaliseDir(dos, relative, 255);
  EXPECT_EQ(relative, fs::current_path().string() + "/sub/");
}

// The mask ignores case, so B.TMP goes too, but the dot file and the directory d.tmp stay although
// their names end in .tmp. A mask without a match still counts as success.
TEST(Files, DeleteFilesTakesOrdinaryMatchesAndStopsAtAFailure) {
  TempDir t{"utils"};
  const Dos dos;
  for (const char* n : {"a.tmp", "B.TMP", "c.txt", ".hidden.tmp"}) t.Write(n);
  fs::create_directory(t.dir() + "d.tmp");
  EXPECT_TRUE(DeleteFiles(dos, t.dir() + "*.tmp"));
  EXPECT_FALSE(fs::exists(t.dir() + "a.tmp"));
  EXPECT_FALSE(fs::exists(t.dir() + "B.TMP"));
  EXPECT_TRUE(fs::exists(t.dir() + "c.txt"));
  EXPECT_TRUE(fs::exists(t.dir() + ".hidden.tmp"));
  EXPECT_TRUE(fs::exists(t.dir() + "d.tmp"));
  EXPECT_TRUE(DeleteFiles(dos, t.dir() + "*.none"));

  t.Write("r.tmp");
  // Unix lets a read-only file be removed when its directory is writable, so the refusal expected
  // here can't be left to the host's delete call.
  ASSERT_EQ(chmod((t.dir() + "r.tmp").c_str(), 0444), 0);
  EXPECT_FALSE(DeleteFiles(dos, t.dir() + "*.tmp"));
  EXPECT_TRUE(fs::exists(t.dir() + "r.tmp"));
}

// The name must have a character in front of it, and "x" serves as well as "/", so a bare PORT:2
// doesn't match. The value is what follows the name. When the name is cut to ABCDEFGHIJ, the "K"
// after it becomes the value.
TEST(CommandLineWords, HasOptionAndGetOption) {
  struct Case {
    std::string word, name;
    bool has;
    std::string value;
  };
  for (const Case& c : std::vector<Case>{
           {"/port:2", "PORT:", true, "2"},
           {"xPORT:2", "PORT:", true, "2"},
           {"PORT:2", "PORT:", false, ""},
           {"-quiet", "QUIET", true, ""},
           {"/O", "O", true, ""},
           {"O", "O", false, ""},
           {"", "O", false, ""},
           {"/Cfg:My.Cfg", "CFG:", true, "My.Cfg"},
           // The name is cut to ten characters.
           {"/ABCDEFGHIJK", "ABCDEFGHIJKLM", true, "K"},
       }) {
    const CommandLine cmd({c.word});
    EXPECT_EQ(cmd.HasOption(c.name), c.has) << c.word;
    EXPECT_EQ(cmd.GetOption(c.name), c.value) << c.word;
  }
  // When an option is given twice, the first word wins.
  const CommandLine two({"/PORT:3", "/PORT:4"});
  EXPECT_EQ(two.GetOption("port:"), "3");
  const CommandLine longValue({"/CFG:" + std::string(200, 'a')});
  EXPECT_EQ(longValue.GetOption("CFG:"), std::string(127, 'a'));
}

// A keyboard whose key arrives at a given time of the virtual clock.
class LateKeyboard final : public Keyboard {
 public:
  // Keeps a reference to the clock, which must outlive the keyboard.
  LateKeyboard(const Clock& clock, std::int64_t atMs, std::uint16_t word)
      : clock_(clock), atMs_(atMs), word_(word) {}
  bool KeyPressed() override {
    ++polls;
    return !taken_ && clock_.MonotonicMs() >= atMs_;
  }
  // Returns the word without checking the time, so the code under test has to ask KeyPressed
  // first. After this the key is gone for good.
  std::uint16_t ReadKeyWord() override {
    taken_ = true;
    return word_;
  }
  int polls = 0;

 private:
  const Clock& clock_;
  std::int64_t atMs_;
  std::uint16_t word_;
  bool taken_ = false;
};

// The low byte is the character and the high byte the scan code. A low byte of 0, or of E0h with a
// scan code above it, means an extended key, so 48E0h is Up but 00E0h is a character.
TEST(Keys, ReadKeyExDecodesBiosWords) {
  struct Case {
    std::uint16_t word;
    Key key;
  };
  for (const Case& c : std::vector<Case>{
           {0x1E61, {'a', false}},
           {0x4800, {scan::Up, true}},
           {0x48E0, {scan::Up, true}},  // grey cursor key
           {0x00E0, {0xE0, false}},     // the character E0h itself
           {0x1C0D, {13, false}},
       }) {
    FakePlatform fp;
    fp.keyboard.PushWord(c.word);
    const Key k = ReadKeyEx(fp);
    EXPECT_EQ(k.code, c.key.code) << std::hex << c.word;
    EXPECT_EQ(k.extended, c.key.extended) << std::hex << c.word;
  }
}

TEST(Keys, ReadKeyExWaitsThroughTheIdleWait) {
  FakePlatform fp;
  const std::int64_t start = fp.clock.MonotonicMs();
  LateKeyboard kb(fp.clock, start + 3000, 'z');
  // The same fakes with only the keyboard replaced, so waiting still moves the clock that the late
  // key watches.
  Platform p{fp.clock, fp.video, fp.console, kb, fp.fossil, fp.idle, fp.speaker, fp.child, fp.dos};
  const Key k = ReadKeyEx(p);
  EXPECT_EQ(k.code, 'z');
  EXPECT_GE(fp.clock.MonotonicMs(), start + 3000);
  // Fewer than 100 polls in 3000 ms means more than 30 ms between polls on average.
  EXPECT_LT(kb.polls, 100);  // waits in slices, does not spin
}

TEST(Keys, ReadKeyTimeout) {
  FakePlatform fp;
  // A key that is already there is taken even with no time.
  fp.keyboard.Type('q');
  Key k = ReadKeyTimeout(fp, 0);
  EXPECT_EQ(k.code, 'q');
  EXPECT_FALSE(k.extended);

  std::int64_t start = fp.clock.MonotonicMs();
  // The timeout is in tenths of a second, so 20 means 2000 ms; the upper limit leaves 200 ms for
  // the last slice. Running out of time gives code 0 with extended set.
  k = ReadKeyTimeout(fp, 20);
  EXPECT_EQ(k.code, 0);
  EXPECT_TRUE(k.extended);
  EXPECT_GE(fp.clock.MonotonicMs() - start, 2000);
  EXPECT_LE(fp.clock.MonotonicMs() - start, 2200);

  // Over midnight.
  fp.clock.Set(2026, 6, 15, 23, 59, 59, 50);
  // The wait now crosses midnight. An end time worked out from the time of day would be missed
  // when the day wraps, and the wait would run far past the limit.
  start = fp.clock.MonotonicMs();
  k = ReadKeyTimeout(fp, 20);
  EXPECT_EQ(k.code, 0);
  EXPECT_LE(fp.clock.MonotonicMs() - start, 2200);

  start = fp.clock.MonotonicMs();
  LateKeyboard kb(fp.clock, start + 1000, 0x4B00);
  Platform p{fp.clock, fp.video, fp.console, kb, fp.fossil, fp.idle, fp.speaker, fp.child, fp.dos};
  k = ReadKeyTimeout(p, 50);
  EXPECT_EQ(k.code, scan::Left);
  EXPECT_TRUE(k.extended);
  // The key comes after 1000 ms of the 5000 allowed, so the wait must end early and not use up its
  // time.
  EXPECT_LT(fp.clock.MonotonicMs() - start, 1500);
}

}  // namespace
}  // namespace quillon
