#include "config/setup_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "base/pending_features.h"
#include "key_script.h"
#include "platform/cp437.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string Golden(const std::string& name) {
  std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

struct Env : ScreenEnv {
  FieldEditor fields{wm};
  Configuration config;
  Emulations emu{p};
  TempDir tmp{"setup"};
  const std::string dir = tmp.dir();
  std::map<std::string, std::string> env;
  SetupDialogs dialogs{wm, fields, config, emu, PortMap(dir, [this](const char* name) {
                         auto it = env.find(name);
                         return it == env.end() ? nullptr : it->second.c_str();
                       })};

  Env() {
    fp.clock.Set(2026, 12, 21, 3, 0, 0);
    setup.SetDefaultColours();
    SetConfigDefaults(config.block, dir, nullptr);
    ConfigRecord& r = config.rec();
    r.Changed = false;
    r.DownloadDir = "/tmp/";
    r.UploadDir = "/tmp/";
    r.CaptureFileName = "/home/user/QUILLON.CAP";
  }
  void Keys(std::string_view k) { TypeKeys(fp.keyboard, k); }
  std::string Screen() const { return Cp437ToUtf8(fp.video.Dump()); }
  // At each wait in turn: look at the screen, then type the keys.
  void Steps(std::vector<std::string> keys, std::vector<std::string>* screens = nullptr) {
    for (std::string& k : keys)
      idle.steps.push_back([this, k, screens] {
        if (screens) screens->push_back(Screen());
        Keys(k);
      });
  }
};

// Each dialog as it stands after its first pass: every field drawn, the status line shown.
TEST(SetupDialogs, FirstPassGolden) {
  struct Case {
    const char* golden;
    std::function<void(Env&)> prepare;
    std::function<void(SetupDialogs&, Env&)> run;
  };
  const Case cases[] = {
      {"setup_paths.txt", nullptr, [](SetupDialogs& s, Env&) { s.PathsAndFiles(); }},
      {"setup_toggles.txt", nullptr, [](SetupDialogs& s, Env&) { s.Toggles(); }},
      {"setup_external.txt", nullptr, [](SetupDialogs& s, Env&) { s.ExternalTerminal(); }},
      {"setup_term_defaults.txt", nullptr,
       [](SetupDialogs& s, Env& e) { s.TermDefaults(e.config.block); }},
      {"setup_modem_strings.txt", nullptr, [](SetupDialogs& s, Env&) { s.ModemStrings(); }},
      {"setup_result_strings.txt", nullptr, [](SetupDialogs& s, Env&) { s.ResultStrings(); }},
      {"setup_protocol_list.txt",
       [](Env& e) {
         e.config.block.protocols[0].MenuName = "~Zmodem";
         e.config.block.protocols[2].MenuName = "Y~modem-G";
       },
       [](SetupDialogs& s, Env&) { s.EditProtocolList(); }},
      {"setup_protocol_options.txt",
       [](Env& e) {
         ProtocolDef& p = e.config.block.protocols[0];
         p.MenuName = "~Zmodem";
         p.DriverProgram = "/usr/bin/sz";
         p.DownloadCmd = "-b [DL]";
         p.AutoDetect = "**^XB00";
         p.Batch = true;
       },
       [](SetupDialogs& s, Env& e) { s.ProtocolOptions(e.config.block.protocols[0]); }},
      {"setup_iemsi_list.txt", nullptr, [](SetupDialogs& s, Env&) { s.IemsiRecordsList(); }},
      {"setup_port_mappings.txt",
       [](Env& e) {
         std::ofstream(e.dir + "Quillon.ports") << "# mine\nCOM1 /dev/ttyUSB0\nLISTEN 2323/raw\n";
         e.env["QUILLON_RATE_LIMIT"] = "on";
       },
       [](SetupDialogs& s, Env&) { s.PortMappings(); }},
  };
  for (const Case& c : cases) {
    Env e;
    if (c.prepare) c.prepare(e);
    std::vector<std::string> screens;
    e.Steps({"<Esc>"}, &screens);
    c.run(e.dialogs, e);
    ASSERT_EQ(screens.size(), 1u) << c.golden;
    EXPECT_EQ(screens[0], Golden(c.golden)) << c.golden << "\n" << screens[0];
    // Closed again: the screen is as it was.
    EXPECT_EQ(e.fp.video.RowText(5), std::string(80, ' ')) << c.golden;
  }
}

TEST(SetupDialogs, EveryDialogButProtocolOptionsSetsChanged) {
  const std::function<void(SetupDialogs&, Env&)> dialogs[] = {
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::PathsAndFiles); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::Toggles); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::ExternalTerminal); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::TermDefaults); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::ModemStrings); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::ResultStrings); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::IemsiRecords); },
      [](SetupDialogs& s, Env&) { s.RunSetupDialog(setupdialog::ProtocolList); },
  };
  for (const auto& run : dialogs) {
    Env e;
    e.Keys("<Esc>");
    run(e.dialogs, e);
    EXPECT_TRUE(e.config.rec().Changed.get());
  }
  Env e;
  e.Keys("<Esc>");
  e.dialogs.ProtocolOptions(e.config.block.protocols[0]);
  EXPECT_FALSE(e.config.rec().Changed.get());
}

TEST(SetupDialogs, MissingDownloadDirIsReportedAndKeepsTheFocus) {
  Env e;
  std::vector<std::string> screens;
  std::string storedAtError;
  e.Keys("<Enter>/nonexistent/dl<Enter>");
  e.idle.steps.push_back([&] {
    screens.push_back(e.Screen());
    storedAtError = e.config.rec().DownloadDir.str();
    e.Keys("x");  // any key closes the error window
  });
  // Still on Download dir.: the next edit goes there, then the focus moves on.
  e.Steps({"<Enter>" + e.dir + "<Enter><Esc>"});
  e.dialogs.PathsAndFiles();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("Can't find the Download dir path!"), std::string::npos);
  EXPECT_EQ(storedAtError, "/tmp/");  // the path refused is not stored
  EXPECT_EQ(e.config.rec().DownloadDir.str(), e.dir);
  EXPECT_EQ(e.config.rec().UploadDir.str(), "/tmp/");
}

TEST(SetupDialogs, ProgramSearchAlongPath) {
  Env e;
  fs::create_directories(e.dir + "bin");
  std::ofstream(e.dir + "bin/myedit") << "#!/bin/sh\n";
  fs::create_directory(e.dir + "bin/adir");
  const char* oldPath = getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", ("/nonexistent::" + e.dir + "bin").c_str(), 1);

  struct Case {
    const char* typed;
    std::string stored;
    bool message;
  } cases[] = {
      {"myedit", e.dir + "bin/myedit", false},
      {"adir", "adir", true},  // a directory is no program
      {"noedit", "noedit", true},
  };
  // After a search the focus is on the first field (Enter wrapped round), after a failed
  // one it stays on Editor; either way the next edit goes to Capturefile.
  for (const Case& c : cases) {
    Env d;
    std::vector<std::string> screens;
    // Editor is the last field: PgDn goes there.
    d.Keys(std::string("<PgDn><Enter>") + c.typed + "<Enter>");
    if (c.message) d.Steps({"x"}, &screens);
    d.Steps({std::string(c.message ? "<Up>" : "<Up><Up>") + "<Enter>/tmp/cap<Enter><Esc>"});
    d.dialogs.PathsAndFiles();
    EXPECT_EQ(d.config.rec().EditorPath.str(), c.stored) << c.typed;
    EXPECT_EQ(d.config.rec().CaptureFileName.str(), "/tmp/cap") << c.typed;
    EXPECT_EQ(
        !screens.empty() && screens[0].find("Can't find the defined editor!") != std::string::npos,
        c.message)
        << c.typed;
  }

  // The external terminal moves on to Parameters after a failed search.
  Env x;
  std::vector<std::string> screens;
  x.Keys("<Enter>vt<Enter>");
  x.Steps({"x", "<Enter>/S1<Enter><Esc>"}, &screens);
  x.dialogs.ExternalTerminal();
  EXPECT_NE(screens[0].find("Cannot find the external program!"), std::string::npos);
  EXPECT_EQ(x.config.rec().ExtTermProgram.str(), "vt");
  EXPECT_EQ(x.config.rec().ExtTermParams.str(), "/S1");
  setenv("PATH", saved.c_str(), 1);
}

TEST(SetupDialogs, TermDefaultsPortChoice) {
  struct Case {
    const char* keys;  // in the port menu
    int port;          // 0-based, afterwards
    bool message;
  } cases[] = {
      {"<Esc>", 1, false},  // Esc keeps the port and says nothing
      {"3", 1, true},       // COM3 has no driver: the old port stays
      {"1", 1, true},
      {"2", 1, false},
  };
  for (const Case& c : cases) {
    Env e;
    e.fp.fossil.existingPort = 1;
    std::vector<std::string> screens;
    e.Keys("<Enter>");
    e.Steps({c.keys}, &screens);
    if (c.message) e.Steps({"x"}, &screens);
    e.Steps({"<Esc>"}, &screens);
    e.dialogs.TermDefaults(e.config.block);
    EXPECT_EQ(e.config.rec().ComPort.get(), c.port) << c.keys;
    const std::string afterMenu = screens.size() > 1 ? screens[1] : "";
    EXPECT_EQ(afterMenu.find("The program couldn't find a fossil driver!") != std::string::npos,
              c.message)
        << c.keys << "\n"
        << afterMenu;
  }
  // A port that answers is taken.
  Env e;
  e.fp.fossil.existingPort = 3;
  e.Keys("<Enter>4<Esc>");
  e.dialogs.TermDefaults(e.config.block);
  EXPECT_EQ(e.config.rec().ComPort.get(), 3);
}

TEST(SetupDialogs, TermDefaultsPicksAndRedialTime) {
  struct Case {
    const char* keys;
    std::int32_t speed;
    bool is8N1;
    int terminal;
    int redial;
  } cases[] = {
      // Speed 9600, 7E1, ANSI, redial 12.
      {"<Down><Enter>6<Right><Down><Enter>a<Enter>12<Enter><Esc>", 9600, false, 4, 12},
      {"<PgDn><Enter>7x<Enter><Esc>", 2400, true, 5, 0},  // a letter gives 0
      {"<PgDn><Enter>-5<Enter><Esc>", 2400, true, 5, 0},
      {"<Down><Enter><Esc><Esc>", 2400, true, 5, 5},  // Esc in a menu keeps the value
  };
  for (const Case& c : cases) {
    Env e;
    e.Keys(c.keys);
    e.dialogs.TermDefaults(e.config.block);
    const ConfigRecord& r = e.config.rec();
    EXPECT_EQ(r.Speed.getSigned(), c.speed) << c.keys;
    EXPECT_EQ(r.Is8N1.get(), c.is8N1) << c.keys;
    EXPECT_EQ(r.Terminal, c.terminal) << c.keys;
    EXPECT_EQ(r.RedialTime.get(), c.redial) << c.keys;
  }
}

// A letter typed as the redial time is stored as 0, and the field says so.
TEST(SetupDialogs, RedialTimeShowsWhatWasStored) {
  Env e;
  std::string screen;
  e.Keys("<PgDn><Enter>x<Enter>");
  e.idle.steps.push_back([&] {
    screen = e.Screen();
    e.Keys("<Esc>");
  });
  e.dialogs.TermDefaults(e.config.block);
  EXPECT_EQ(e.config.rec().RedialTime.get(), 0);
  EXPECT_NE(screen.find("Redial time  : 0 "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Redial time  : x"), std::string::npos) << screen;
}

// "~/" at the start of a directory is the home directory; a path refused keeps the old.
TEST(SetupDialogs, DirectoryFromTheHomeDirectory) {
  Env e;
  fs::create_directories(e.dir + "dl");
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", e.dir.substr(0, e.dir.size() - 1).c_str(), 1);
  std::string screen;
  e.Keys("<Enter>~/dl<Enter><Enter>~/none<Enter>");
  e.idle.steps.push_back([&] {
    screen = e.Screen();
    e.Keys("x<Esc>");
  });
  e.dialogs.PathsAndFiles();
  if (home)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_EQ(e.config.rec().DownloadDir.str(), e.dir + "dl/");
  EXPECT_NE(screen.find("Can't find the Upload dir path!"), std::string::npos) << screen;
  EXPECT_EQ(e.config.rec().UploadDir.str(), "/tmp/");
}

TEST(SetupDialogs, ProtocolSlots) {
  // Clearing the name deletes the whole slot, whatever else it held.
  {
    Env e;
    ProtocolDef& p = e.config.block.protocols[3];
    p.MenuName = "~Kermit";
    p.HotKey = 'K';
    p.DriverProgram = "/usr/bin/kermit";
    p.Batch = true;
    p.Reserved311[5] = 7;
    std::string listRow;
    e.Keys("<Down><Down><Down><Enter><Enter><^Y><Enter><Esc>");
    e.Steps({""});  // back in the list after the options: look, then leave
    e.idle.steps.back() = [&] {
      listRow = e.fp.video.RowText(6).substr(3, 31);
      e.Keys("<Esc>");
    };
    e.dialogs.EditProtocolList();
    const ProtocolDef zero{};
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
    EXPECT_EQ(listRow, "Slot #03 : " + std::string(20, ' '));
  }
  // A new protocol: the hot key follows the name, and Upload starts as a copy of Download.
  {
    Env e;
    e.Keys("<Enter><Enter>Z~modem<Enter><Down><Enter>-b [DL]<Enter><Esc><Esc>");
    e.dialogs.EditProtocolList();
    const ProtocolDef& p = e.config.block.protocols[0];
    EXPECT_EQ(p.MenuName.str(), "Z~modem");
    EXPECT_EQ(p.HotKey, 'm');
    EXPECT_EQ(p.DownloadCmd.str(), "-b [DL]");
    EXPECT_EQ(p.UploadCmd.str(), "-b [DL]");
  }
}

TEST(SetupDialogs, IemsiSlotRules) {
  Env e;
  IemsiRecord* slots = e.config.block.iemsi;
  std::vector<IemsiRecord> seen;  // each slot as the record editor first shows it
  auto look = [&](int k, const char* keys) {
    e.idle.steps.push_back([&, k, keys] {
      seen.push_back(slots[k]);
      e.Keys(keys);
    });
  };
  // Slot 1 renamed and given a user; then slot 5, empty until now.
  e.Keys("<Enter>");
  look(0, "<Enter>~Home<Enter><Enter>Joe Sysop<Enter><Esc>");
  e.Steps({"<Down><Down><Down><Down><Enter>"});
  look(4, "<Enter>~Work<Enter><Esc>");
  e.Steps({"<Esc>"});
  e.dialogs.IemsiRecordsList();
  ASSERT_EQ(seen.size(), 2u);
  // Slot 1 without a user name got the default flags before the editor showed it.
  const IemsiRecord& first = seen[0];
  EXPECT_TRUE(first.ReadNews.get() && first.NewMailScan.get() && first.NewFilesScan.get() &&
              first.HotKeys.get() && first.ScreenClearing.get() && first.MorePrompt.get() &&
              first.FullScreenEditor.get());
  EXPECT_FALSE(first.QuietMode.get());
  // Renaming slot 1 has no effect.
  EXPECT_EQ(slots[0].MenuName.str(), "~Default");
  EXPECT_EQ(slots[0].HotKey, 'D');
  EXPECT_EQ(slots[0].UserName.str(), "Joe Sysop");
  // Slot 5 started as slot 1 with an empty name.
  EXPECT_EQ(seen[1].MenuName.str(), "");
  EXPECT_EQ(seen[1].UserName.str(), "Joe Sysop");
  EXPECT_TRUE(seen[1].ReadNews.get());
  EXPECT_EQ(slots[4].MenuName.str(), "~Work");
  EXPECT_EQ(slots[4].HotKey, 'W');
}

TEST(SetupDialogs, PortMappingsAreSavedAndTheEnvironmentWins) {
  Env e;
  std::ofstream(e.dir + "quillon.PORTS")
      << "# my ports\nCOM1 /dev/ttyS0  # the cable\nCOM9 modem\n";
  e.env["QUILLON_LISTEN"] = "4000";
  std::vector<std::string> screens;
  // COM1 cleared, COM3 a local program, a bad COM4 refused, Listen, rate limit on.
  e.Keys("<Enter><^Y><Enter><Down><Enter>exec:cat<Enter><Enter>ttyUSB0<Enter>");
  e.Steps({"x", "<Down><Enter>2323<Enter><Right><Esc>"}, &screens);
  e.dialogs.PortMappings();
  EXPECT_NE(screens[0].find("A port is a device path, modem, exec:COMMAND or none."),
            std::string::npos);
  EXPECT_NE(screens[1].find("Set in the environment, which wins: LISTEN"), std::string::npos);
  std::ifstream f(e.dir + "quillon.PORTS");
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(), "# my ports\nCOM9 modem\nCOM3 exec:cat\nLISTEN 2323\nRATE_LIMIT on\n");
  PortMap map(e.dir, [&](const char* name) {
    auto it = e.env.find(name);
    return it == e.env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(map.Lookup(2).kind, PortKind::Exec);
  EXPECT_EQ(map.Lookup(0).kind, PortKind::None);
  const ModemSettings m = map.Modem();
  EXPECT_EQ(m.listenPort, 4000);  // the environment wins
  EXPECT_TRUE(m.rateLimit);
}

TEST(SetupDialogs, PortMenuOpensTheMappings) {
  Env e;
  std::vector<std::string> screens;
  // Port menu, Mappings: COM3 becomes a program, then COM3 is chosen in the menu again.
  e.Keys("<Enter>m");
  e.Steps({"<Down><Down><Enter>exec:cat<Enter><Esc>", "3", "<Esc>"}, &screens);
  e.fp.fossil.existingPort = 2;
  e.dialogs.TermDefaults(e.config.block);
  EXPECT_NE(screens[0].find("(Port mappings)"), std::string::npos);
  EXPECT_EQ(e.config.rec().ComPort.get(), 2);
  EXPECT_EQ(screens[1], Golden("setup_port_menu.txt")) << screens[1];
}

}  // namespace
}  // namespace quillon
