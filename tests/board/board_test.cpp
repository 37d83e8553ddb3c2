// The demo board: its welcome art as Quillon's emulations draw it, a whole call over its
// standard input and output with an upload by the system's sz, and what it keeps of it.
#include <gtest/gtest.h>

#include "board/screen_codes.h"
#include "board/welcome_art.h"
#include "board_caller.h"
#include "emulation/emulations.h"
#include "fake_platform.h"
#include "iemsi/iemsi_packets.h"

namespace quillon::board_test {
namespace {

using board::ArtCell;

// Every cell of the screen against the art, in ANSI BBS and in AVATAR/0+ codes.
TEST(BoardArt, EmulationsDrawTheArtCellByCell) {
  const struct {
    TerminalType type;
    bool avatar;
  } cases[] = {{terminal::AnsiBbs, false}, {terminal::Ansi, false}, {terminal::Avatar, true}};
  for (const auto& c : cases) {
    FakePlatform fp;
    fp.console.SetWindow(1, 1, 80, 24);
    for (int r = 0; r < 24; ++r)
      for (int x = 0; x < 80; ++x) fp.video.Put(x, r, 'z', 0x4F);  // what was there before
    Emulations emu(fp.platform);
    emu.SelectEmulation(c.type);
    const std::string bytes = board::RenderWelcome(board::ScreenCodes(c.avatar));
    for (char b : bytes) emu.EmuPutChar(static_cast<std::uint8_t>(b));
    int wrong = 0;
    for (int row = 0; row < board::kArtRows; ++row) {
      ArtCell cells[board::kArtCols];
      board::ArtRow(row, cells);
      for (int col = 0; col < board::kArtCols; ++col) {
        const Cell& got = fp.video.At(col, row);
        if ((got.ch == cells[col].ch && got.attr == cells[col].attr) || wrong++ > 5) continue;
        ADD_FAILURE() << "avatar=" << c.avatar << " type=" << int(c.type) << " row " << row + 1
                      << " col " << col + 1 << ": got " << int(got.ch) << "/" << int(got.attr)
                      << ", art " << int(cells[col].ch) << "/" << int(cells[col].attr);
      }
    }
    // The art leaves the cursor on the bottom row: nothing scrolled.
    EXPECT_EQ(fp.console.WhereY(), 24);
  }
  // The AVATAR form is shorter: runs go out as repeats.
  EXPECT_LT(board::RenderWelcome(board::ScreenCodes(true)).size(),
            board::RenderWelcome(board::ScreenCodes(false)).size());
}

// A call on standard input and output: an upload by the system's sz lands in the call's
// scratch directory, which is gone once the board has hung up.
TEST(BoardCall, UploadLandsInTheScratchDirectoryUntilTheCallEnds) {
  if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz not installed";
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  BoardProcess board;
  board.Start({}, sv[1]);
  close(sv[1]);
  Caller caller(sv[0]);
  ASSERT_TRUE(caller.ToMainMenu("Uma Uploader")) << caller.got;
  ASSERT_TRUE(caller.Send("F") && caller.Expect("U = upload")) << caller.got;
  ASSERT_TRUE(caller.Send("U") && caller.Expect("Start your ZMODEM upload")) << caller.got;

  std::string payload;
  for (int i = 0; i < 5000; ++i) payload.push_back(static_cast<char>((i * 7) ^ (i >> 3)));
  board.dir.Write("GIFT.BIN", payload);
  const pid_t sz = fork();
  if (sz == 0) {
    dup2(sv[0], 0);
    dup2(sv[0], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    alarm(30);
    execl("/usr/bin/sz", "sz", "-b", board.dir.File("GIFT.BIN").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(sz, &status, 0), sz);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(caller.Expect("Upload done.")) << caller.got;
  ASSERT_TRUE(caller.Expect("GIFT.BIN  5000 bytes")) << caller.got;
  std::string kept;
  for (const auto& e : std::filesystem::recursive_directory_iterator(board.scratch()))
    if (e.path().filename() == "GIFT.BIN") kept = ReadFile(e.path().string());
  EXPECT_EQ(kept, payload);

  ASSERT_TRUE(caller.Send(" ") && caller.Expect("Enter = back")) << caller.got;
  ASSERT_TRUE(caller.Send("\rG") && caller.Expect("Goodbye!")) << caller.got;
  ASSERT_TRUE(board.WaitExit(status));
  EXPECT_EQ(board.ScratchEntries(), 0);
  const std::string log = board.log();
  EXPECT_NE(log.find("call 1: name Uma Uploader\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 1: upload done\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 1: ended: goodbye\n"), std::string::npos) << log;
}

// A board on a socket as its standard input and output.
struct StdioCall {
  BoardProcess board;
  Caller caller;
  StdioCall() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    board.Start({}, sv[1]);
    close(sv[1]);
    caller.fd = sv[0];
  }
};

// The caller's IEMSI packet: a good one is answered with the board's packet and brings the
// name and the terminal type (AVATAR here, so the art comes in AVATAR codes); a damaged one
// is refused. Then the board's chat and its tune.
TEST(BoardCall, IemsiLoginChatAndTune) {
  IemsiRecord record{};
  record.UserName = "Ivy Iemsi";
  PhonebookEntry entry{};
  const std::string ici = BuildIciPacket(record, entry, terminal::Avatar, 25, 80);
  std::string damaged = ici;
  damaged[20] = damaged[20] == 'x' ? 'y' : 'x';

  StdioCall call;
  Caller& c = call.caller;
  ASSERT_TRUE(c.Expect("**EMSI_IRQ8E08\r"));
  ASSERT_TRUE(c.Send(damaged) && c.Expect("**EMSI_NAKEEC3\r")) << c.got;
  ASSERT_TRUE(c.Send(ici) && c.Expect("**EMSI_ISI")) << c.got;
  ASSERT_TRUE(c.Expect("\r")) << c.got;
  const std::string isi = c.got.substr(c.got.rfind("**EMSI_ISI") + 10);
  EXPECT_TRUE(IsiPacketValid(isi)) << isi;
  ASSERT_TRUE(c.Send("**EMSI_ACKA490\r**EMSI_ACKA490\r"));
  // AVATAR: the screen is cleared with ^L and the runs go out as repeats.
  ASSERT_TRUE(c.Expect("\x0c") && c.Expect("\x19")) << c.got;
  ASSERT_TRUE(c.Expect("Press any key to continue") && c.Send(" ")) << c.got;
  ASSERT_TRUE(c.Expect("Hello, Ivy Iemsi!") && c.Expect("Your choice: ")) << c.got;
  EXPECT_EQ(c.got.find("What is your name?"), std::string::npos);

  ASSERT_TRUE(c.Send("c") && c.Expect("**EMSI_CHTF5D4\r")) << c.got;
  ASSERT_TRUE(c.Send("hi there\r") && c.Expect("You said \"hi there\"")) << c.got;
  // The caller ends the chat; the board acknowledges and is back at its menu.
  ASSERT_TRUE(c.Send("**EMSI_TCH3C60\r") && c.Expect("**EMSI_ACKA490\r")) << c.got;
  ASSERT_TRUE(c.Expect("Your choice: ")) << c.got;
  ASSERT_TRUE(c.Send("t") && c.Expect("(Y/N) ") && c.Send("y")) << c.got;
  ASSERT_TRUE(c.Expect("\x1b[MF") && c.Expect("\x0e")) << c.got;
  ASSERT_TRUE(c.Send(" ") && c.Expect("Your choice: ") && c.Send("g") && c.ExpectEnd()) << c.got;
  const std::string log = call.board.log();
  EXPECT_NE(log.find("call 1: IEMSI packet refused\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 1: IEMSI login: Ivy Iemsi (AVT0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 1: chat ended by caller\n"), std::string::npos) << log;
}

// A caller whose terminal is busy when the board first asks (a connect message that
// waits for a key) gets the request again and still logs in by IEMSI.
TEST(BoardCall, RepeatsTheLoginRequestForALateCaller) {
  IemsiRecord record{};
  record.UserName = "Lee Late";
  PhonebookEntry entry{};
  StdioCall call;
  Caller& c = call.caller;
  ASSERT_TRUE(c.Expect("**EMSI_IRQ8E08\r"));
  ASSERT_TRUE(c.Expect("**EMSI_IRQ8E08\r")) << c.got;  // the second request
  ASSERT_TRUE(c.Send(BuildIciPacket(record, entry, terminal::Ansi, 25, 80)) &&
              c.Expect("**EMSI_ISI"))
      << c.got;
  ASSERT_TRUE(c.Expect("\r") && c.Send("**EMSI_ACKA490\r**EMSI_ACKA490\r")) << c.got;
  ASSERT_TRUE(c.Expect("Press any key to continue") && c.Send(" ")) << c.got;
  ASSERT_TRUE(c.Expect("Hello, Lee Late!")) << c.got;
  ASSERT_TRUE(c.Send("g") && c.ExpectEnd()) << c.got;
  EXPECT_NE(call.board.log().find("call 1: IEMSI login: Lee Late (ANSI)\n"), std::string::npos)
      << call.board.log();
}

// A stop in the middle of a download ends the call as a dropped line does: the transfer
// program and the scratch directory go with it.
TEST(BoardCall, StopDuringADownloadCleansUp) {
  if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz not installed";
  StdioCall call;
  Caller& c = call.caller;
  ASSERT_TRUE(c.ToMainMenu("Sid")) << c.got;
  ASSERT_TRUE(c.Send("f") && c.Expect("D = download both") && c.Send("d")) << c.got;
  ASSERT_TRUE(
      c.Expect("**\x18"
               "B00"))
      << c.got;
  EXPECT_EQ(call.board.ScratchEntries(), 1);
  kill(call.board.pid, SIGTERM);
  int status = 0;
  ASSERT_TRUE(call.board.WaitExit(status)) << call.board.log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(call.board.ScratchEntries(), 0);
  const std::string log = call.board.log();
  EXPECT_NE(log.find("call 1: download failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 1: ended: caller gone\n"), std::string::npos) << log;
}

// Without sz and rz the file area lists its files and says why there are no transfers.
TEST(BoardCall, FileAreaWithoutLrzszSaysSo) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  BoardProcess board;
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", board.dir.dir().c_str(), 1);  // a directory without sz and rz
  board.Start({}, sv[1]);
  setenv("PATH", oldPath.c_str(), 1);
  close(sv[1]);
  Caller caller(sv[0]);
  ASSERT_TRUE(caller.ToMainMenu("Nina"))
      << caller.got.substr(caller.got.size() - 100) << board.log();
  ASSERT_TRUE(caller.Send("F") && caller.Expect("WELCOME.TXT")) << caller.got;
  ASSERT_TRUE(caller.Expect("Transfers need the system's sz and rz (the lrzsz package)"))
      << caller.got;
  ASSERT_TRUE(caller.Send("DU\rG") && caller.Expect("Goodbye!")) << caller.got;
  int status = 0;
  EXPECT_TRUE(board.WaitExit(status));
}

}  // namespace
}  // namespace quillon::board_test
