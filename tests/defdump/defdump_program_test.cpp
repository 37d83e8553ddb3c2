// The Defdump program as it is installed beside quillon, run on protocol files that the
// protocol dialog wrote; its listings and messages are compared byte for byte with the
// files in tests/defdump/expected/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config_file.h"
#include "config/setup_dialogs.h"
#include "emulation/emulations.h"
#include "screen/field.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string Expected(const std::string& name) {
  return ReadFile(std::string(QUILLON_SOURCE_DIR) + "/tests/defdump/expected/" + name);
}

struct Outcome {
  int exitCode = -1;
  std::string out;
};

// Runs defdump in dir with the words (quoted for the shell), standard output captured.
Outcome Defdump(const std::string& dir, const std::vector<std::string>& words) {
  std::string cmd = "cd '" + dir + "' && exec '" + DEFDUMP_BINARY + "'";
  for (const std::string& w : words) cmd += " '" + w + "'";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The protocol list dialog driven by keys, then the configuration saved: Quillon.Pro as
// the program writes it.
void WriteProByDialog(const std::string& dir, const std::string& keys) {
  ScreenEnv s;
  s.setup.SetDefaultColours();
  FieldEditor fields{s.wm};
  Configuration config;
  Emulations emu{s.p};
  SetConfigDefaults(config.block, dir, nullptr);
  SetupDialogs dialogs{s.wm, fields, config, emu, PortMap(dir)};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // "\x01" + a scan code stands for an extended key.
    if (keys[i] == '\x01') {
      s.fp.keyboard.Extended(static_cast<std::uint8_t>(keys[++i]));
    } else {
      s.fp.keyboard.Type(static_cast<std::uint8_t>(keys[i]));
    }
  }
  dialogs.EditProtocolList();
  ASSERT_TRUE(config.SaveConfig(dir));
  ASSERT_EQ(s.fp.keyboard.Pending(), 0u);
}

const std::string kDown = std::string("\x01") + static_cast<char>(scan::Down);
const std::string kRight = std::string("\x01") + static_cast<char>(scan::Right);

// Protocol options on the highlighted slot: every text field and every flag set.
std::string NewProtocol(const std::string& name, const std::string& program,
                        const std::string& download, const std::string& upload,
                        const std::string& detect) {
  std::string k = "\r\r" + name + "\r\r" + program + "\r\r" + download + "\r";
  k += "\r" + upload + "\r\r" + detect + "\r";
  for (int flag = 0; flag < 4; ++flag) k += kRight + kDown;
  return k + "\x1b";  // back on Menuname: leave the options
}

TEST(DefdumpProgram, ListingsOfFilesTheDialogWrote) {
  TempDir dir("defdump");
  struct Case {
    const char* expected;
    std::string keys;
  } cases[] = {
      {"all_free.lst", "\x1b"},
      {"two_protocols.lst",
       NewProtocol("~Zmodem", "/bin/sh", "port [COM] rz [DL]", "port [COM] sz @[UL]", "**^XB00") +
           kDown + kDown + kDown + NewProtocol("Y~modem-G|~", "", "ymodem -g ~[DL]", "", "^X^X") +
           "\x1b"},
  };
  for (const Case& c : cases) {
    WriteProByDialog(dir.path, c.keys);
    ASSERT_EQ(fs::file_size(dir.File("Quillon.Pro")), 16u * 351u);
    fs::remove(dir.File("out.lst"));
    const Outcome r = Defdump(dir.path, {"Quillon.Pro", "out.lst"});
    EXPECT_EQ(r.exitCode, 0) << c.expected;
    EXPECT_EQ(r.out, Expected("banner.out")) << c.expected;
    EXPECT_EQ(ReadFile(dir.File("out.lst")), Expected(c.expected)) << c.expected;
  }
}

// A slot with an empty name is free whatever else it holds; a last record shorter than a
// whole one is left out.
TEST(DefdumpProgram, FreeSlotWithTextAndAShortLastRecord) {
  TempDir dir("defdump");
  ProtocolDef slots[3] = {};
  slots[0].DriverProgram = "C:\\GHOST.EXE";
  slots[0].DownloadCmd = "left over";
  slots[0].Batch = true;
  slots[1].MenuName = "~Kermit";
  slots[1].DriverProgram = "/usr/bin/kermit";
  slots[2].MenuName = "~Cut short";
  std::string bytes(reinterpret_cast<const char*>(slots), sizeof slots);
  bytes.resize(2 * 351 + 200);
  dir.Write("Quillon.Pro", bytes);
  const Outcome r = Defdump(dir.path, {"Quillon.Pro", "out.lst"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Expected("banner.out"));
  EXPECT_EQ(ReadFile(dir.File("out.lst")), Expected("free_slot_with_text.lst"));
}

TEST(DefdumpProgram, UsageAndFailuresCreateNothing) {
  TempDir dir("defdump");
  dir.Write("Quillon.Pro", std::string(16 * 351, '\0'));
  fs::create_directory(dir.File("adir"));
  const std::string pro = ReadFile(dir.File("Quillon.Pro"));
  struct Case {
    std::vector<std::string> words;
    const char* expected;
  } cases[] = {
      {{"Quillon.Pro"}, "usage.out"},
      {{}, "usage.out"},
      {{"missing.pro", "out.lst"}, "no_input.out"},
      {{"adir", "out.lst"}, "input_is_a_dir.out"},
      {{"Quillon.Pro", "nodir/out.lst"}, "no_output.out"},
      {{"Quillon.Pro", "adir"}, "output_is_a_dir.out"},
      // The listing would overwrite the definitions it lists.
      {{"Quillon.Pro", "./Quillon.Pro"}, "output_is_the_input.out"},
  };
  for (const Case& c : cases) {
    const Outcome r = Defdump(dir.path, c.words);
    EXPECT_EQ(r.exitCode, 0) << c.expected;
    EXPECT_EQ(r.out, Expected(c.expected)) << c.expected;
    EXPECT_FALSE(fs::exists(dir.File("out.lst"))) << c.expected;
    EXPECT_FALSE(fs::exists(dir.File("nodir"))) << c.expected;
    EXPECT_EQ(ReadFile(dir.File("Quillon.Pro")), pro) << c.expected;
  }
}

}  // namespace
}  // namespace quillon
