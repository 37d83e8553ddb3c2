// A UTF-8 call as a new user makes one: a phonebook entry set to UTF-8 in the editor, dialled
// to the system's sshd on 127.0.0.1, whose shell prints accented text, box drawing and a
// wide character and reads what is typed (characters CP437 lacks too); the call switched
// to CP437 with Alt-8; then the same entry set back to CP437 and dialled again.
#include <gtest/gtest.h>

#include <fstream>

#include "tmux_harness.h"

namespace quillon::e2e {
namespace {

// The printf the host runs: "café ┌─┐ 中|" in UTF-8, written in octal so that the command
// line itself is plain ASCII.
const char* const kPrintf =
    "printf 'caf\\303\\251 \\342\\224\\214\\342\\224\\200\\342\\224\\220 \\344\\270\\255|\\n'\r";

TEST(Utf8, AnEntrySetToUtf8OverSsh) {
  if (!SshSetup::Available())
    GTEST_SKIP() << "no sshd: install openssh-server and openssh-client (scripts/install-deps)";
  SshCall call(false);
  ASSERT_TRUE(call.ssh.ok);
  ASSERT_GT(call.sshd.port(), 0);
  TmuxSession& s = call.s;
  // The entry's number is a telephone number; the alias file names the host.
  std::ofstream(s.home() + "Quillon.alias") << "555-0188 " << call.Address() << "\n";
  ASSERT_TRUE(s.PastGreeting()) << s.Screen();

  // In the entry editor: the last field switched from one character set to the other, then
  // the editor left and the entry dialled, up to the shell's prompt.
  const auto switchAndDial = [&](const std::string& from, const std::string& to,
                                 const std::string& status) {
    ASSERT_TRUE(s.WaitFor("Charset       : " + from)) << s.Screen();
    s.Key("PageDown");
    s.Type(" ");
    ASSERT_TRUE(s.WaitFor("Charset       : " + to)) << s.Screen();
    s.Key("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("(Dial entry)") == std::string::npos; }))
        << s.Screen();
    s.Type("\r");
    ASSERT_TRUE(s.WaitFor(status, 20000)) << s.Screen();
    ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "#") + Rows(s.Screen(), "$") == 1; }))
        << s.Screen();
  };

  // A new entry below the demo board: name, number, and the last field set to UTF-8.
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("(Phonebook)")) << s.Screen();
  s.Key("Down");
  s.Type("E");
  ASSERT_TRUE(s.WaitFor("(Dial entry)")) << s.Screen();
  s.Type("\rUnix host\r\r555-0188\r");
  // The editor shows the address the alias file gives the number.
  ASSERT_TRUE(s.WaitFor("Phone         : ssh:")) << s.Screen();
  ASSERT_NO_FATAL_FAILURE(
      switchAndDial("CP437", "UTF-8", "\xE2\x94\x82 UTF-8 \xE2\x94\x82 Unix host"));

  // The entry went into Quillon.DIR with the dial: byte 85 of entry 1 is 1.
  const auto charsetByte = [&] {
    const std::string dirFile = s.ReadHomeFile("Quillon.DIR");
    return dirFile.size() == 39958 ? dirFile[22 + 156 + 85] : -1;
  };
  EXPECT_EQ(charsetByte(), 1);

  // What the host prints is drawn glyph by glyph, the wide character in two columns.
  s.Type(kPrintf);
  const std::string utf8Row =
      "caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x96\xA0\xE2\x96\xA0|";
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), utf8Row) == 1; })) << s.Screen();
  // A typed é leaves as UTF-8 (the host sees C3 A9) and comes back as é.
  s.Type("echo \xC3\xA9t\xC3\xA9; echo \xC3\xA9 | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "\xC3\xA9t\xC3\xA9") == 1; }))
      << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " c3 a9 0a") == 1; })) << s.Screen();
  // Characters CP437 lacks, typed among others, leave as their UTF-8 in the order typed;
  // what comes back is drawn as a square each.
  s.Type("echo a\u2014b\u20acc; echo a\u2014b\u20acc | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), "a\u25a0b\u25a0c") == 1; })) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " 61 e2 80 94 62 e2 82 ac 63 0a") == 1; }))
      << s.Screen();

  // Alt-8 switches the call to CP437, and the status line says so.
  s.Key("M-8");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find(" UTF-8 ") == std::string::npos; }))
      << s.Screen();
  s.Type("echo \xC3\xA9 | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " 82 0a") == 1; })) << s.Screen();
  // A CP437 call has no bytes for them: nothing of them reaches the host.
  s.Type("echo a\u2014b\u20acc | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " 61 62 63 0a") == 1; })) << s.Screen();
  s.Type("exit\r");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();

  // The same entry set back to CP437 and dialled again behaves as any CP437 call: the
  // host's UTF-8 is shown byte by byte, a typed é goes out as 82.
  s.Key("M-d");
  ASSERT_TRUE(s.WaitFor("(Phonebook)")) << s.Screen();
  s.Type("E");
  ASSERT_NO_FATAL_FAILURE(switchAndDial("UTF-8", "CP437", "AVATAR/0+ \xE2\x94\x82 Unix host"));
  EXPECT_EQ(charsetByte(), 0);
  s.Type(kPrintf);
  const std::string cp437Row =
      "caf\xE2\x94\x9C\xE2\x8C\x90 \xCE\x93\xC3\xB6\xC3\xAE\xCE\x93\xC3\xB6\xC3\x87\xCE\x93\xC3\xB6"
      "\xC3\x89 \xCE\xA3\xE2\x95\x95\xC2\xA1|";
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), cp437Row) == 1; })) << s.Screen();
  s.Type("echo \xC3\xA9 | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " 82 0a") == 1; })) << s.Screen();
  s.Type("echo x\u2014y\u20acz | od -An -tx1\r");
  ASSERT_TRUE(s.WaitUntil([&] { return Rows(s.Screen(), " 78 79 7a 0a") == 1; })) << s.Screen();
  s.Type("exit\r");
  ASSERT_TRUE(s.WaitFor("NO CARRIER")) << s.Screen();
}

}  // namespace
}  // namespace quillon::e2e
