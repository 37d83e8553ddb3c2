/*
 * Checks how macros in square brackets are replaced and how a command line is split into
 * arguments, first apart and then together. MacroEnv supplies the values from a session, a config
 * record, a capture file, a password source and COMSPEC. They are looked up when a text is
 * expanded, so a test may still change one after building the environment.
 */
#include "transfer/macros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/capture.h"

namespace quillon {
namespace {

// Sets (or with nullopt removes) an environment variable for one test.
class ScopedEnv {
 public:
  // The old value is copied into a string at once, because setenv may invalidate the pointer
  // getenv returned. If the variable was not set, old_ stays empty and the destructor removes the
  // variable again.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Members are built in the order they are declared, so session, config and dos have to stand
// before the capture file and the macro set that are given them.
struct MacroEnv {
  SessionState session;
  ConfigRecord config;
  Dos dos;
  CaptureFile capture{dos};
  MacroSet macros{session, config, dos};
  ScopedEnv comspec{"COMSPEC", "/bin/mysh"};
  std::string capturePath = testing::TempDir() + "macros_test.cap";

  MacroEnv() {
    session.port = 1;  // COM2
    session.speed = 38400;
    // Differs from speed so that a mix-up of [BAUD] and [REALBAUD] shows.
    session.realSpeed = 14400;
    config.DownloadDir = "/home/u/down/";
    config.UploadDir = "/home/u/up/";
    config.EditorPath = "/usr/bin/vi";
    capture.CaptureOpen(capturePath, true);
    // The lambda holds this, so a copied or moved MacroEnv would still refer to the old object.
    macros.captureName = [this] { return capture.name(); };
    macros.password = [] { return std::string("secret"); };
  }
  // Takes the text by value because ExpandMacros changes its argument in place.
  std::string Expand(std::string text) {
    macros.ExpandMacros(text);
    return text;
  }
};

TEST(ExpandMacros, EveryMacroOfTheFullSet) {
  MacroEnv env;
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"[BAUD]", "38400"},
      {"[baud]", "38400"},
      {"[ReAlBaUd]", "14400"},
      {"[FOSS] [BAUD]", "1 38400"},
      {"[foss] [baud]", "1 38400"},
      {"[COM]", "2"},
      {"[DownDir]", "/home/u/down/"},
      {"[UPDIR]", "/home/u/up/"},
      {"[password]", "secret"},
      {"[COMMSPEC]", "/bin/mysh"},
      {"[EDITOR]", "/usr/bin/vi"},
      {"[capture]", env.capturePath},
      {"x[BAUD]y[baud]z", "x38400y38400z"},
      {"[COM][COMMSPEC]", "2/bin/mysh"},
      // Transfer-only and unknown macros stay; bracketed text is upper-cased all the same.
      {"[ASKNAME] [UPFILE]", "[ASKNAME] [UPFILE]"},
      {"[nope] text", "[NOPE] text"},
      {"[baud", "[BAUD"},
      {"plain text, no macro", "plain text, no macro"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(env.Expand(c.text), c.expected) << c.text;
}

TEST(ExpandMacros, ValuesAreNotSearchedAgain) {
  MacroEnv env;
  // The value itself looks like a macro. It has to come out untouched, neither replaced nor
  // upper-cased, while the real [PASSWORD] after it is replaced.
  env.config.DownloadDir = "/d/[password]/";
  EXPECT_EQ(env.Expand("[DOWNDIR] [PASSWORD]"), "/d/[password]/ secret");
}

TEST(ExpandMacros, ResultIsCutAt255) {
  MacroEnv env;
  // The 245 characters leave room for 10 of the 13 in "/home/u/down/", so the value is cut after
  // "/home/u/do".
  const std::string result = env.Expand(std::string(245, 'x') + "[DOWNDIR]");
  EXPECT_EQ(result, std::string(245, 'x') + "/home/u/do");
}

TEST(ExpandMacros, NoPasswordSourceGivesEmptyValue) {
  MacroEnv env;
  env.macros.password = nullptr;
  EXPECT_EQ(env.Expand("<[PASSWORD]>"), "<>");
}

TEST(SplitArguments, BlanksAndQuotes) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
  };
  // Quotes group blanks but do not end a word, so a"b c"d is the single argument "ab cd". An empty
  // pair still makes an argument, and a quote left open runs to the end of the text.
  const Case cases[] = {
      {"prog", {"prog"}},
      {"  prog   a  b  ", {"prog", "a", "b"}},
      {"prog\ta", {"prog", "a"}},
      {"prog \"a b\"  c", {"prog", "a b", "c"}},
      {"\"/opt/my tools/x\" y", {"/opt/my tools/x", "y"}},
      {"a\"b c\"d", {"ab cd"}},
      {"prog \"\" x", {"prog", "", "x"}},
      {"prog \"open", {"prog", "open"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(ExpandCommand, MacroValueStaysOneArgument) {
  MacroEnv env;
  env.config.DownloadDir = "/home/u/my down/";
  // Holds both a quote and a blank, which would split or change the argument if values were put in
  // before the splitting.
  env.macros.password = [] { return std::string("pa\"ss \"word"); };
  struct Case {
    std::string text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"/usr/bin/prog [downdir]file.zip", {"/usr/bin/prog", "/home/u/my down/file.zip"}},
      {"prog [PASSWORD] next", {"prog", "pa\"ss \"word", "next"}},
      {"prog \"[DOWNDIR]x y\" z", {"prog", "/home/u/my down/x y", "z"}},
      {"prog -p[COM] -b[BAUD]", {"prog", "-p2", "-b38400"}},
      // Host file names are case-sensitive: only macro names are matched loosely.
      {"prog /music/song[live].mp3", {"prog", "/music/song[live].mp3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(env.macros.ExpandCommand(c.text), c.args) << c.text;
}

// A word that comes out empty vanishes, so the arguments behind it move up by one place; quotes
// around the macro keep that place filled.
TEST(ExpandCommand, EmptyValueDropsTheWordButQuotesKeepIt) {
  MacroEnv env;
  env.macros.password = [] { return std::string(); };
  EXPECT_EQ(env.macros.ExpandCommand("prog [PASSWORD] a"), (std::vector<std::string>{"prog", "a"}));
  EXPECT_EQ(env.macros.ExpandCommand("prog \"[PASSWORD]\" a"),
            (std::vector<std::string>{"prog", "", "a"}));
}

TEST(MacroSet, TransferSetHasOnlyTheFirstFive) {
  MacroEnv env;
  // The macros outside the transfer set stay in the arguments as they were typed.
  EXPECT_EQ(SplitArguments("[FOSS] [BAUD] [REALBAUD] [COM] [DOWNDIR] [UPDIR] [PASSWORD] [EDITOR]",
                           env.macros.TransferSet()),
            (std::vector<std::string>{"1", "38400", "14400", "2", "/home/u/down/", "[UPDIR]",
                                      "[PASSWORD]", "[EDITOR]"}));
}

}  // namespace
}  // namespace quillon
