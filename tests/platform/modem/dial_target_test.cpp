/*
 * Covers the way from a typed dial string to something that can be called. CleanDialString and
 * ParseDialTarget turn it into a kind, host, port and user; ParseProgramTarget handles the names
 * of local programs instead. Phone numbers and short names are looked up in the text of an alias
 * file, whose entries hold targets in the same notation. Most checks work on strings alone, while
 * the last tests also look at the file system.
 */
#include "platform/modem/dial_target.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace quillon {
namespace {

TEST(DialTarget, ParsesDialStrings) {
  using K = DialTarget::Kind;
  struct Case {
    std::string typed;
    bool ok;
    K kind;
    std::string host;
    int port;
    std::string user;
  };
  // The leading T and a trailing semicolon are dropped. Telnet falls back to port 23, while ssh
  // without a port gives 0. Brackets keep the colons of an IPv6 address apart from the one before
  // the port, so [::1]:2323 gives ::1 and 2323. Ports 0 and 65536 lie just outside the valid
  // range. An ssh user with a leading dash is refused because ssh would read it as an option.
  const std::vector<Case> cases = {
      {"T bbs.example.org", true, K::kTelnet, "bbs.example.org", 23, ""},
      {"Tbbs.example.org:2323;", true, K::kTelnet, "bbs.example.org", 2323, ""},
      {"127.0.0.1:23", true, K::kTelnet, "127.0.0.1", 23, ""},
      {"T[::1]:2323", true, K::kTelnet, "::1", 2323, ""},
      {"Traw:10.0.0.1:5000", true, K::kRaw, "10.0.0.1", 5000, ""},
      {"Tssh:joe@board.example", true, K::kSsh, "board.example", 0, "joe"},
      {"ssh:joe@board.example:2222", true, K::kSsh, "board.example", 2222, "joe"},
      {"Tssh:joe@board.example:2222", true, K::kSsh, "board.example", 2222, "joe"},
      {"Tssh:-oProxyCommand=x@h", false, K::kSsh, "", 0, ""},
      {"Tssh:-oProxyCommand=x", false, K::kSsh, "", 0, ""},
      {"Thost:0", false, K::kTelnet, "", 0, ""},
      {"Thost:65536", false, K::kTelnet, "", 0, ""},
      {"Thost:", false, K::kTelnet, "", 0, ""},
      {"T", false, K::kTelnet, "", 0, ""},
      {"T[::1", false, K::kTelnet, "", 0, ""},
  };
  for (const Case& c : cases) {
    DialTarget t;
    const bool ok = ParseDialTarget(CleanDialString(c.typed), t);
    EXPECT_EQ(ok, c.ok) << c.typed;
    // The target's fields mean something only after a successful parse.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(t.kind, c.kind) << c.typed;
    EXPECT_EQ(t.host, c.host) << c.typed;
    EXPECT_EQ(t.port, c.port) << c.typed;
    EXPECT_EQ(t.user, c.user) << c.typed;
  }
}

TEST(DialTarget, PhoneNumbersAndAliases) {
  EXPECT_TRUE(IsPhoneNumber("555-1234"));
  EXPECT_TRUE(IsPhoneNumber("9W1(800)555,1234"));
  EXPECT_FALSE(IsPhoneNumber("10.0.0.1"));
  EXPECT_FALSE(IsPhoneNumber("bbs"));
  // Punctuation is allowed within a number, but without a digit there is none.
  EXPECT_FALSE(IsPhoneNumber("--"));
  const std::string file =
      "# my boards\n"
      "555-1234   127.0.0.1:2323   # the local one\n"
      "; old style comment\n"
      "\n"
      "  42 raw:10.1.1.1:9000\n"
      "lonely\n"
      "home ssh:me@home.example\n";
  // Dashes and spaces do not count when numbers are compared.
  EXPECT_EQ(LookupAlias(file, "5551234"), "127.0.0.1:2323");
  EXPECT_EQ(LookupAlias(file, "555 12 34"), "127.0.0.1:2323");
  EXPECT_EQ(LookupAlias(file, "42"), "raw:10.1.1.1:9000");
  EXPECT_EQ(LookupAlias(file, "HOME"), "ssh:me@home.example");
  // The start of a name is not enough: 4 must not find 42.
  EXPECT_EQ(LookupAlias(file, "4"), "");
  EXPECT_EQ(LookupAlias(file, "lonely"), "");
  EXPECT_EQ(LookupAlias(file, "#"), "");
  // A name is compared whole: a NUL byte in the file does not end it early.
  const std::string withNul("home\0x raw:10.9.9.9:1\nhome ssh:me@home.example\n", 47);
  // The length 47 given above, 22 bytes for the first line and 25 for the second, keeps the text
  // behind the NUL.
  EXPECT_EQ(LookupAlias(withNul, "home"), "ssh:me@home.example");
}

TEST(DialTarget, LocalProgramsAreSplitWithoutAShell) {
  using V = std::vector<std::string>;
  // Quotes hold words together, but $HOME and an inner semicolon stay plain text. Longer names
  // such as demo.example.org must be left for the host parser.
  const struct {
    std::string typed;
    bool ok;
    V argv;
  } cases[] = {
      {"T demo", true, {"/opt/q/quillon-board"}},
      {"Demo;", true, {"/opt/q/quillon-board"}},
      {"Texec:/bin/door  --node 2 ", true, {"/bin/door", "--node", "2"}},
      {"T EXEC:prog \"two words\" $HOME;rm", true, {"prog", "two words", "$HOME;rm"}},
      {"Texec:", false, {}},
      {"Tdemo.example.org", false, {}},
      {"Texecutive.example:23", false, {}},
  };
  for (const auto& c : cases) {
    V argv;
    EXPECT_EQ(ParseProgramTarget(c.typed, "/opt/q/quillon-board", argv), c.ok) << c.typed;
    // Compared for refused strings too, where the list must stay empty.
    EXPECT_EQ(argv, c.argv) << c.typed;
  }
  EXPECT_TRUE(ProgramExists("sh"));
  EXPECT_TRUE(ProgramExists("/bin/sh"));
  EXPECT_FALSE(ProgramExists("/nonexistent/board"));
  EXPECT_FALSE(ProgramExists("/etc/passwd"));  // not executable
}

TEST(DialTarget, AliasFileIsFoundWithoutRegardToCase) {
  TempDir dir{"alias"};
  // The \r before the line end must not become part of the target.
  dir.Write("QUILLON.ALIAS", "1 127.0.0.1:1\r\n");
  EXPECT_EQ(LookupAlias(ReadAliasFile(dir.dir()), "1"), "127.0.0.1:1");
  EXPECT_EQ(ReadAliasFile(dir.File("missing")), "");
}

}  // namespace
}  // namespace quillon
