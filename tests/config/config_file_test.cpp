/*
 * Checks how the configuration is loaded from and saved to its three files: the cfg record of 1286
 * bytes, the protocol area of 5616 and the IEMSI area of 2864. Each test runs in its own temporary
 * directory, prepares files there, calls LoadConfig and often SaveConfig, and compares raw bytes,
 * so the stored layout is tested along with the values. The Changed flag links the two calls: it
 * is set when defaults were used, and a successful save clears it. Damaged, short or oversized
 * files must load without disturbing neighbouring areas.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fake_platform.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
  // Sends the log into the temporary directory, where tests read it back as Quillon.log.
  ConfigFileTest() { log.SetDir(dir); }

  void Write(const std::string& name, const std::string& bytes) { tmp.Write(name, bytes); }
  std::string Read(const std::string& name) const { return tmp.Read(name); }
  bool Has(const std::string& name) const { return tmp.Has(name); }

  // Without words this is a start with no command line options. A test that needs
  // termDefaultsDialog has to set it before this call.
  void Load(Configuration& c, std::vector<std::string> words = {}) {
    c.LoadConfig(fake.dos, dir, CommandLine(std::move(words)), log);
  }

  // Compares memory as it would be stored, including the unused bytes behind short strings, which
  // a comparison of values would miss.
  static std::string Bytes(const void* p, std::size_t n) {
    return std::string(static_cast<const char*>(p), n);
  }

  // The order matters: log is built from fake, and dir from tmp, so each must come after what it
  // uses.
  FakePlatform fake;
  SessionLog log{fake.clock, fake.console};
  TempDir tmp{"config"};
  const std::string dir = tmp.dir();
};

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes in each
// run and a failure can be repeated.
std::string Pattern(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The cfg image of a first start, built from the factory table by offset.
std::string FactoryImage(const std::string& dir) {
  std::string img(1286, '\0');
  auto put = [&](std::size_t off, const std::string& bytes) {
    // Replaces as many bytes as it inserts, so the image keeps its size of 1286 and later offsets
    // stay valid.
    img.replace(off, bytes.size(), bytes);
  };
  // Strings are stored as a length byte followed by the text; the bytes behind it stay zero from
  // the initial fill.
  auto str = [&](std::size_t off, const std::string& text) {
    put(off, std::string(1, static_cast<char>(text.size())) + text);
  };
  put(0, "\x01");                              // Changed
  put(1, std::string("\x01\x00", 2));          // ComPort
  // Numbers are stored low byte first: 0x0960 is 2400. The length is given because the literal
  // contains NUL bytes.
  put(3, std::string("\x60\x09\x00\x00", 4));  // Speed 2400
  put(7, "\x01");                              // Is8N1
  put(8, "\x05");                              // Terminal
  // The three paths lie 80 bytes apart: a length byte and room for 79 characters.
  str(89, dir + "download/");                  // DownloadDir
  str(169, dir + "upload/");                   // UploadDir
  str(249, dir + "QUILLON.CAP");               // CaptureFileName
  put(329, "\x01");                            // CleanCapture
  str(418, "ATDP");
  str(439, "ATDT");
  str(460, "ATDP");
  str(481, "|");
  str(502, "ATZ|");
  str(583, "~~~+++~~~ATH|");
  str(604, "AT|");
  put(625, std::string("\x05\x00", 2));  // RedialTime
  put(627, "\x01\x01");                  // AdjustSpeed, CtsRts; Xon/Xoff both 0
  const char* results[] = {"CONNECT", "NO DIALTONE", "NO CARRIER", "NO ANSWER", "RINGING",
                           "BUSY",    "VOICE",       "ERROR",      "OK"};
  // Each result takes 21 bytes, a length byte and 20 characters. The ninth starts at 631 + 168 =
  // 799 and ends just before 820, where the next fields begin.
  for (int i = 0; i < 9; ++i) str(631 + 21 * i, results[i]);
  // Lines50 0, DirectVideo 1, CheckSnow 0, AlarmNoise, RemoteNoise, Logging, NoConnectEcho 1.
  put(820, std::string("\x00\x01\x00\x01\x01\x01\x01", 7));
  str(827, "ARQ MNP");
  str(868, "VT.EXE");
  str(949, "[COM] /S0 /V");
  return img;
}

TEST_F(ConfigFileTest, FirstStartSavesTheFactoryImage) {
  Configuration c;
  ConfigRecord seen{};
  // Copies the record while the dialog runs, since the remaining defaults are filled in only
  // afterwards.
  c.termDefaultsDialog = [&](ConfigBlock& b) { seen = b.record; };
  Load(c);

  // The dialog sees the five settings it edits and nothing else yet.
  ConfigRecord expectSeen{};
  expectSeen.ComPort = 1;
  expectSeen.Speed = 2400;
  expectSeen.Is8N1 = true;
  expectSeen.Terminal = 5;
  expectSeen.RedialTime = 5;
  // Both records start out zeroed, so a byte beyond the five settings that was filled too early
  // shows up here.
  EXPECT_EQ(Bytes(&seen, sizeof seen), Bytes(&expectSeen, sizeof expectSeen));

  EXPECT_TRUE(c.rec().Changed.get());
  EXPECT_EQ(c.ConfigFileName, "Quillon.cfg");
  ASSERT_TRUE(c.SaveConfig(dir));
  EXPECT_FALSE(c.rec().Changed.get());

  const std::string cfg = Read("Quillon.cfg");
  const std::string want = FactoryImage(dir);
  ASSERT_EQ(cfg.size(), 1286u);
  // Comparing byte by byte names the offset of the first difference; the casts make it print as
  // numbers, not as characters.
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(cfg[i])),
              static_cast<int>(static_cast<unsigned char>(want[i])))
        << "cfg byte at offset " << i;

  // Sixteen protocol records of 351 bytes, each empty on a first start.
  EXPECT_EQ(Read("Quillon.Pro"), std::string(5616, '\0'));
  std::string ems(2864, '\0');
  // The length byte 8 and the eight characters of "~Default" name the first record.
  ems.replace(0, 9, "\x08~Default");
  EXPECT_EQ(Read("Quillon.EMS"), ems);
  EXPECT_FALSE(Has("Quillon.cfg.tmp"));

  const std::string logText = Read("Quillon.log");
  EXPECT_NE(logText.find("Could't read QUILLON.PRO"), std::string::npos);
  EXPECT_NE(logText.find("Could't read QUILLON.EMS"), std::string::npos);
}

// A new configuration gets the program directory's transfer folders, made at once; one
// that exists keeps its empty paths (the start directory) and gets no folders.
TEST_F(ConfigFileTest, NewConfigurationHasItsOwnTransferFolders) {
  {
    Configuration c;
    Load(c);
    EXPECT_EQ(c.rec().DownloadDir.str(), dir + "download/");
    EXPECT_EQ(c.rec().UploadDir.str(), dir + "upload/");
    EXPECT_TRUE(fs::is_directory(dir + "download"));
    EXPECT_TRUE(fs::is_directory(dir + "upload"));
  }
  TempDir other("cfg");
  // A file of zero bytes still counts as an existing configuration, so the factory paths must not
  // replace its empty ones.
  other.Write("Quillon.cfg", std::string(1286, '\0'));
  Configuration c;
  // Called directly because Load() is tied to the fixture's own directory.
  c.LoadConfig(fake.dos, other.dir(), CommandLine(std::vector<std::string>{}), log);
  EXPECT_EQ(c.rec().DownloadDir.str(), "");
  EXPECT_EQ(c.rec().UploadDir.str(), "");
  EXPECT_FALSE(fs::exists(other.dir() + "download"));
}

TEST_F(ConfigFileTest, DialogChoicesSurviveTheDefaults) {
  Configuration c;
  // Sets the five settings to values other than the defaults, so a default applied after the
  // dialog would be noticed.
  c.termDefaultsDialog = [](ConfigBlock& b) {
    b.record.ComPort = 0;
    b.record.Speed = 38400;
    b.record.Is8N1 = false;
    b.record.Terminal = 3;
    b.record.RedialTime = 42;
  };
  Load(c);
  EXPECT_EQ(c.rec().ComPort.get(), 0);
  EXPECT_EQ(c.rec().Speed.getSigned(), 38400);
  EXPECT_FALSE(c.rec().Is8N1.get());
  EXPECT_EQ(c.rec().Terminal, 3);
  EXPECT_EQ(c.rec().RedialTime.get(), 42);
}

TEST_F(ConfigFileTest, CaptureDefaultIsCutTo79) {
  Configuration c;
  // 77 characters of directory and 11 of file name make 88, so only "QU" of the name fits into 79.
  const std::string longDir = "/" + std::string(75, 'd') + "/";
  SetConfigDefaults(c.block, longDir, {});
  EXPECT_EQ(c.rec().CaptureFileName.str(), (longDir + "QUILLON.CAP").substr(0, 79));
}

TEST_F(ConfigFileTest, CfgFileOfAnySizeFillsFromTheStart) {
  // The sizes cover an empty file, two short ones, the exact record and one that is too long. An
  // existing file of any of these sizes keeps the dialog from opening.
  for (const std::size_t size : {0u, 400u, 1030u, 1286u, 2000u}) {
    SCOPED_TRACE(size);
    std::string file = Pattern(size, static_cast<unsigned>(size));
    // The pattern's first byte is random. The size check is there because an empty file has no
    // first byte to set.
    if (size > 0) file[0] = '\0';  // Changed false as stored
    Write("Quillon.cfg", file);
    Write("Quillon.Pro", std::string(5616, 'P'));
    Write("Quillon.EMS", std::string(2864, 'E'));

    Configuration c;
    bool dialog = false;
    c.termDefaultsDialog = [&](ConfigBlock&) { dialog = true; };
    Load(c);
    EXPECT_FALSE(dialog);

    // A long file is cut at 1286 bytes and a short one is filled up with zeros, not with factory
    // values.
    std::string want = file.substr(0, 1286);
    want.resize(1286, '\0');
    EXPECT_EQ(Bytes(&c.block.record, 1286), want);
    EXPECT_FALSE(c.rec().Changed.get());
    // Nothing of a long file spills into the protocol area.
    EXPECT_EQ(Bytes(c.block.protocols, 5616), std::string(5616, 'P'));
    EXPECT_EQ(Bytes(c.block.iemsi, 2864), std::string(2864, 'E'));
    // These fields lie beyond byte 400, so they must be empty or false although the factory image
    // sets them.
    if (size == 400) {
      EXPECT_TRUE(c.rec().InitString.empty());
      EXPECT_TRUE(c.rec().ResultOk.empty());
      EXPECT_FALSE(c.rec().AdjustSpeed.get());
      EXPECT_FALSE(c.rec().Logging.get());
    }
  }
}

TEST_F(ConfigFileTest, ChangedIsKeptAsStored) {
  std::string file(1286, '\0');
  file[0] = '\x01';
  Write("Quillon.cfg", file);
  Configuration c;
  Load(c);
  EXPECT_TRUE(c.rec().Changed.get());
}

TEST_F(ConfigFileTest, ShortProtocolFileKeepsWhatWasReadAndIsLogged) {
  Write("Quillon.cfg", std::string(1286, '\0'));
  // 802 bytes: two whole records and 100 bytes of a third. Even the partial record is kept, and
  // zeros follow it.
  const std::string pro = Pattern(351 * 2 + 100, 7);
  Write("Quillon.Pro", pro);
  // The EMS file is missing: slot 1 has no name, so no record is offered.
  Configuration c;
  Load(c);
  std::string wantPro = pro;
  wantPro.resize(5616, '\0');
  EXPECT_EQ(Bytes(c.block.protocols, 5616), wantPro);
  EXPECT_TRUE(c.block.iemsi[0].MenuName.empty());
  EXPECT_EQ(Bytes(c.block.iemsi, 2864), std::string(2864, '\0'));
  const std::string logText = Read("Quillon.log");
  EXPECT_NE(logText.find("Could't read QUILLON.PRO"), std::string::npos);
  EXPECT_NE(logText.find("Could't read QUILLON.EMS"), std::string::npos);
}

TEST_F(ConfigFileTest, CompleteFilesLogNothing) {
  Write("Quillon.cfg", std::string(1286, '\0'));
  Write("Quillon.Pro", std::string(5616, '\0'));
  Write("Quillon.EMS", std::string(2864, '\0'));
  Configuration c;
  Load(c);
  EXPECT_EQ(Read("Quillon.log").find("Could't"), std::string::npos);
}

TEST_F(ConfigFileTest, ChoosesTheCfgFileName) {
  struct Case {
    std::vector<std::string> words;
    const char* name;
  };
  // Only the first character of the value counts, in upper case: 23 gives 2 and ABC gives A. At
  // least one character must precede CFG, so "CFG:2" is no option while "xCFG:7" is one. A slash
  // becomes an underscore, and an empty value yields QUILLON.CFG, not the default spelling.
  const Case cases[] = {
      {{}, "Quillon.cfg"},
      {{"/CFG:2"}, "QUILLON2.CFG"},
      {{"/CFG:23"}, "QUILLON2.CFG"},
      {{"/CFG:ABC"}, "QUILLONA.CFG"},
      {{"-cfg:abc"}, "QUILLONA.CFG"},
      {{"/CFG:"}, "QUILLON.CFG"},
      {{"CFG:2"}, "Quillon.cfg"},
      {{"/PORT:2", "O", "xCFG:7"}, "QUILLON7.CFG"},
      {{"/CFG:/x"}, "QUILLON_.CFG"},  // stays a file in the program directory
  };
  for (const Case& k : cases) {
    std::string joined;
    for (const auto& w : k.words) joined += w + " ";
    EXPECT_EQ(ChooseConfigFileName(CommandLine(k.words)), k.name) << joined;
  }
}

TEST_F(ConfigFileTest, AlternativeCfgIsWrittenBackAndOthersAreShared) {
  const std::string plain = Pattern(1286, 1);
  Write("Quillon.cfg", plain);
  Configuration c;
  Load(c, {"/CFG:2"});
  EXPECT_EQ(c.ConfigFileName, "QUILLON2.CFG");
  EXPECT_TRUE(c.rec().Changed.get());  // from the defaults: QUILLON2.CFG did not exist
  c.rec().Speed = 9600;
  ASSERT_TRUE(c.SaveConfig(dir));
  // The first save cleared the flag. Setting it again makes the second save replace a file that
  // now exists.
  c.rec().Changed = true;
  ASSERT_TRUE(c.SaveConfig(dir));

  EXPECT_EQ(Read("Quillon.cfg"), plain);
  // The file holds Changed as 1, while the record in memory was cleared after the save, so the
  // first byte is put back before comparing.
  EXPECT_EQ(Read("QUILLON2.CFG"), Bytes(&c.block.record, 1286).replace(0, 1, "\x01"));
  EXPECT_EQ(Read("Quillon.Pro").size(), 5616u);
  EXPECT_EQ(Read("Quillon.EMS").size(), 2864u);

  Configuration again;
  Load(again, {"-cfg:2"});
  EXPECT_EQ(again.rec().Speed.getSigned(), 9600);
}

TEST_F(ConfigFileTest, FilesOfAnotherCaseAreReadAndWrittenBack) {
  std::string cfg(1286, '\0');
  // Offset 8 is Terminal, as in FactoryImage.
  cfg[8] = 7;
  Write("QUILLON.CFG", cfg);
  Write("QUILLON.PRO", std::string(5616, '\0'));
  Write("quillon.ems", std::string(2864, '\0'));
  Configuration c;
  Load(c);
  EXPECT_EQ(c.rec().Terminal, 7);
  c.rec().Terminal = 2;
  ASSERT_TRUE(c.SaveConfig(dir));
  EXPECT_EQ(Read("QUILLON.CFG")[8], 2);
  // The save has to reuse the names it found; on a case-sensitive file system a second spelling
  // would leave two files competing at the next start.
  EXPECT_FALSE(Has("Quillon.cfg"));
  EXPECT_FALSE(Has("Quillon.Pro"));
  EXPECT_FALSE(Has("Quillon.EMS"));
}

TEST_F(ConfigFileTest, RoundTripKeepsEveryByte) {
  Configuration c;
  Load(c);
  const std::string image = Pattern(sizeof(ConfigBlock), 99);
  std::memcpy(&c.block, image.data(), image.size());
  // The copy replaced the flag with a random byte, so it is set again. It is stored as 1, which is
  // what want expects first.
  c.rec().Changed = true;
  ASSERT_TRUE(c.SaveConfig(dir));

  Configuration again;
  Load(again);
  std::string want = image;
  want[0] = '\x01';
  EXPECT_EQ(Bytes(&again.block, sizeof again.block), want);
}

TEST_F(ConfigFileTest, ProgramDirectoryThatIsAFileFailsTheSave) {
  Configuration c;
  Load(c);
  Write("notadir", "x");
  EXPECT_FALSE(c.SaveConfig(dir + "notadir/"));
  // The flag stays set after a failed save, so the changes still count as unsaved.
  EXPECT_TRUE(c.rec().Changed.get());
  EXPECT_EQ(Read("notadir"), "x");
}

// A directory where a temporary file must be created makes that file fail, even as root.
TEST_F(ConfigFileTest, FailedWriteKeepsOldFilesAndStopsTheSequence) {
  // The files are saved in the order cfg, Pro, EMS, and the first failure ends the sequence: with
  // the Pro file blocked, the cfg file is new while Pro and EMS stay old.
  struct Case {
    const char* blocked;
    bool cfgWritten, proWritten;
  };
  const Case cases[] = {
      {"Quillon.cfg.tmp", false, false},
      {"Quillon.Pro.tmp", true, false},
      {"Quillon.EMS.tmp", true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.blocked);
    const std::string oldCfg = Pattern(1286, 3), oldPro = Pattern(5616, 4),
                      oldEms = Pattern(2864, 5);
    Write("Quillon.cfg", oldCfg);
    Write("Quillon.Pro", oldPro);
    Write("Quillon.EMS", oldEms);
    Configuration c;
    Load(c);
    // Fills the whole block with a byte that tells new contents from the old patterns. Changed
    // needs a proper value afterwards.
    std::memset(static_cast<void*>(&c.block), 0x11, sizeof c.block);
    c.rec().Changed = true;
    fs::create_directory(dir + k.blocked);

    EXPECT_FALSE(c.SaveConfig(dir));
    EXPECT_TRUE(c.rec().Changed.get());
    // The file must equal its old contents exactly when it was not written. The size check adds
    // that it is whole in both cases.
    EXPECT_EQ(Read("Quillon.cfg") == oldCfg, !k.cfgWritten);
    EXPECT_EQ(Read("Quillon.cfg").size(), 1286u);
    EXPECT_EQ(Read("Quillon.Pro") == oldPro, !k.proWritten);
    EXPECT_EQ(Read("Quillon.Pro").size(), 5616u);
    EXPECT_EQ(Read("Quillon.EMS"), oldEms);

    fs::remove(dir + k.blocked);
    EXPECT_TRUE(c.SaveConfig(dir));  // the next save point tries again
    EXPECT_FALSE(c.rec().Changed.get());
    EXPECT_EQ(Read("Quillon.EMS"), std::string(2864, '\x11'));
  }
}

TEST_F(ConfigFileTest, LeftoverTemporaryFileIsReplaced) {
  Write("Quillon.cfg.tmp", "stale");
  Configuration c;
  Load(c);
  ASSERT_TRUE(c.SaveConfig(dir));
  EXPECT_EQ(Read("Quillon.cfg"), FactoryImage(dir));
  EXPECT_FALSE(Has("Quillon.cfg.tmp"));
}

TEST_F(ConfigFileTest, ReplacedFileKeepsItsPermissions) {
  Write("Quillon.EMS", std::string(2864, '\0'));
  // Only the owner may read or write. The save puts a new file in place of this one, so the
  // permissions have to be carried over.
  fs::permissions(dir + "Quillon.EMS", fs::perms::owner_read | fs::perms::owner_write);
  Configuration c;
  Load(c);
  ASSERT_TRUE(c.SaveConfig(dir));
  EXPECT_EQ(fs::status(dir + "Quillon.EMS").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigFileTest, DefaultsOverwriteWhateverTheBlockHeld) {
  Configuration c;
  // A byte that the defaults fail to set would keep 0xFF and differ from the image, even behind
  // the end of a string.
  std::memset(static_cast<void*>(&c.block), 0xFF, sizeof c.block);
  SetConfigDefaults(c.block, dir, {});
  EXPECT_EQ(Bytes(&c.block.record, 1286), FactoryImage(dir));
  EXPECT_EQ(Bytes(c.block.protocols, 5616), std::string(5616, '\0'));
  std::string ems(2864, '\0');
  ems.replace(0, 9, "\x08~Default");
  EXPECT_EQ(Bytes(c.block.iemsi, 2864), ems);
}

// Writing through the link would overwrite victim. The save has to replace the link itself, and
// the cfg file still gets its full contents.
TEST_F(ConfigFileTest, LinkInPlaceOfTheTemporaryFileIsNotFollowed) {
  Write("victim", "keep");
  fs::create_symlink(dir + "victim", dir + "Quillon.cfg.tmp");
  Configuration c;
  Load(c);
  ASSERT_TRUE(c.SaveConfig(dir));
  EXPECT_EQ(Read("victim"), "keep");
  EXPECT_EQ(Read("Quillon.cfg"), FactoryImage(dir));
}

TEST_F(ConfigFileTest, RandomBytesLoadSafely) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // The sizes run from short to too long: seed 1 gives 97 bytes and seed 16 gives 1552, more
    // than the record's 1286.
    Write("Quillon.cfg", Pattern(seed * 97 % 1600, seed));
    Write("Quillon.Pro", Pattern(seed * 331 % 6000, seed + 100));
    Write("Quillon.EMS", Pattern(seed * 211 % 3000, seed + 200));
    Configuration c;
    Load(c);
    const ConfigRecord& r = c.rec();
    // A random length byte can claim up to 255 characters, so reading a string has to limit it to
    // the room the field has.
    EXPECT_LE(r.EditorPath.str().size(), 79u);
    EXPECT_LE(r.InitString.str().size(), 80u);
    EXPECT_LE(r.ExtTermParams.str().size(), 80u);
    for (const ProtocolDef& p : c.block.protocols) EXPECT_LE(p.AutoDetect.str().size(), 40u);
    for (const IemsiRecord& e : c.block.iemsi) EXPECT_LE(e.BirthDate.str().size(), 10u);
    EXPECT_TRUE(c.SaveConfig(dir));
  }
}

TEST_F(ConfigFileTest, WildcardValueDoesNotPickAnotherFile) {
  std::string other(1286, '\0');
  other[8] = 3;
  // This file would match if the question mark were taken as a pattern. Its Terminal is 3, so the
  // 5 expected below shows that it was not read.
  Write("QUILLON2.CFG", other);
  Configuration c;
  Load(c, {"/CFG:?"});
  EXPECT_EQ(c.ConfigFileName, "QUILLON?.CFG");
  EXPECT_EQ(c.rec().Terminal, 5);  // factory defaults, not a zero block
}

}  // namespace
}  // namespace quillon
