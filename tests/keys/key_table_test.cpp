/*
 * Writes small key files into a temporary directory, loads them through KeyTable and checks which
 * keys are defined and which directive codes wait in pendingCommands. A base load starts the table
 * afresh and an extra load lays its keys over it, so the order of the loads decides the result.
 * Expected keys are given by name and turned into scan codes through kKeyNames. The last two tests
 * check that name table itself and the key file in the data directory.
 */
#include "keys/key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class KeyFiles : public ::testing::Test {
 protected:
  // The loads give a bare name such as QUILLON, which is then found as QUILLON.KEY in this
  // directory.
  void SetUp() override { table_.KeyTableInit(dir_); }

  void Write(const std::string& name, const std::string& text) { tmp_.Write(name, text); }
  std::string Def(const std::string& keyName) const {
    for (const KeyName& k : kKeyNames)
      if (keyName == k.name) return table_.KeyDefinitionFor(k.scan);
    // An undefined key also gives an empty text, so a misspelt name in a test has to fail here or
    // it would pass for an undefined key.
    ADD_FAILURE() << "no key " << keyName;
    return {};
  }

  // Members are built in the order they stand: table_ is given dos_, and dir_ asks tmp_ for its
  // path, so neither pair may change places.
  Dos dos_;
  KeyTable table_{dos_};
  TempDir tmp_{"keys"};
  const std::string dir_ = tmp_.dir();
};

// One load sequence: the files in the directory, the loads in order ('B' base, 'E'
// extra), then the definitions and pending codes expected.
struct LoadCase {
  const char* what;
  std::map<std::string, std::string> files;
  std::vector<std::pair<char, std::string>> loads;
  // Keys left out of this map are not checked.
  std::map<std::string, std::string> defs;  // "" = undefined
  // Codes in the order they were read, each followed by a blank: %SWAPBS gives 906 and with off
  // 905, %STRIP8 gives 908 and with off 907.
  std::string pending;
};

TEST_F(KeyFiles, LineRulesAndLoads) {
  // Ten characters over the limit for a definition, yet short enough with "F8 " to stay within a
  // line of 255, so the 200 limit does the cutting. F7 tests the line limit: after 250 blanks five
  // characters fit, "F7 ab", which leaves "ab".
  const std::string long200(210, 'x');
  // In the first INCL case F1 becomes "second" although "F1 base" stands below the directive: the
  // named file is applied after the base file. The later %INCL replaces the earlier one, so F3
  // stays undefined.
  const std::vector<LoadCase> cases = {
      {"definition and directives",
       {{"QUILLON.KEY", "F1 ATDT555|\r\n%SWAPBS\r\n%STRIP8 off\r\n"}},
       {{'B', "QUILLON"}},
       {{"F1", "ATDT555|"}},
       "906 907 "},
      {"comment cut with trailing blanks, kept without comment",
       {{"QUILLON.KEY", "f1   word   (* comment\r\nf2   word   \r\n"}},
       {{'B', "QUILLON"}},
       {{"F1", "word"}, {"F2", "word   "}},
       ""},
      {"comment lines, leading blanks, a comment-only definition",
       {{"QUILLON.KEY", ";F3 x\r\n\r\n   F4 lead\r\n(* F5 x *)\r\nF5 (* nothing *)\r\n"}},
       {{'B', "QUILLON"}},
       {{"F3", ""}, {"F4", "lead"}, {"F5", ""}},
       ""},
      {"lines cut at 255, definitions at 200",
       {{"QUILLON.KEY", std::string(250, ' ') + "F7 abcdef\r\nF8 " + long200 + "\r\nF9 next\r\n"}},
       {{'B', "QUILLON"}},
       {{"F7", "ab"}, {"F8", long200.substr(0, 200)}, {"F9", "next"}},
       ""},
      {"INKEY and unknown names ignored, names cut to six, later wins, empty removes",
       {{"QUILLON.KEY",
         "INKEY hello\r\nOUTKEY x\r\nNODEF y\r\nCRIGHTX right\r\nALTQ one\r\nALTQ two\r\n"
         "ALTW gone\r\nALTW\r\n"}},
       {{'B', "QUILLON"}},
       {{"CRIGHT", "right"}, {"ALTQ", "two"}, {"ALTW", ""}},
       ""},
      {"the same extra file twice is read once",
       {{"QUILLON.KEY", "F1 base\r\n"}, {"BBS.KEY", "%SWAPBS off\r\nF2 bbs\r\n"}},
       {{'B', "QUILLON"}, {'E', "BBS"}, {'E', "BBS"}},
       {{"F1", "base"}, {"F2", "bbs"}},
       "905 "},
      {"INCL from the base file, cut before the dot",
       {{"QUILLON.KEY", "%INCL first\r\n%incl second.key (* the later one\r\nF1 base\r\n"},
        {"SECOND.KEY", "F1 second\r\nF2 second\r\n"},
        {"FIRST.KEY", "F3 first\r\n"}},
       {{'B', "QUILLON"}},
       {{"F1", "second"}, {"F2", "second"}, {"F3", ""}},
       ""},
      {"INCL in an extra file has no effect",
       {{"QUILLON.KEY", "F1 base\r\n"},
        {"BBS.KEY", "%INCL other\r\nF2 bbs\r\n"},
        {"OTHER.KEY", "F3 other\r\n"}},
       {{'B', "QUILLON"}, {'E', "BBS"}},
       {{"F1", "base"}, {"F2", "bbs"}, {"F3", ""}},
       ""},
      {"unknown directive ignored, STRIP8 on",
       {{"QUILLON.KEY", "%BOGUS off\r\n%strip8\r\n%SWAPBS on (* OFF later *)\r\n"}},
       {{'B', "QUILLON"}},
       {},
       "908 906 "},
      {"LF line ends, names found without regard to case, Ctrl-Z ends the file",
       {{"quillon.key",
         "F1 unix\nF2 two\n\x1A"
         "F3 after\n"}},
       {{'B', "QUILLON"}},
       {{"F1", "unix"}, {"F2", "two"}, {"F3", ""}},
       ""},
      {"an extra file replaces only its own keys; a missing one changes nothing",
       {{"QUILLON.KEY", "F1 base\r\nF2 base\r\n"}, {"BBS.KEY", "F2 bbs\r\n"}},
       {{'B', "QUILLON"}, {'E', "BBS"}, {'E', "MISSING"}},
       {{"F1", "base"}, {"F2", "bbs"}},
       ""},
      {"a new base load forgets the extra file",
       {{"QUILLON.KEY", "F1 base\r\n"}, {"BBS.KEY", "F2 bbs\r\n"}, {"OTHER.KEY", "F3 other\r\n"}},
       {{'B', "QUILLON"}, {'E', "BBS"}, {'B', "OTHER"}},
       {{"F1", ""}, {"F2", ""}, {"F3", "other"}},
       ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share the directory. A QUILLON.KEY left from an earlier case would compete with
    // the quillon.key of a later one, since names are matched without regard to case.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    for (const auto& [name, text] : c.files) Write(name, text);
    table_.KeyTableInit(dir_);
    // The table is shared too, and the pending string is compared whole, so codes of the case
    // before must go.
    table_.pendingCommands.clear();
    for (const auto& [kind, name] : c.loads) {
      if (kind == 'B')
        table_.LoadBaseKeyFile(name);
      else
        table_.LoadExtraKeyFile(name);
    }
    for (const auto& [key, def] : c.defs) EXPECT_EQ(Def(key), def) << key;
    EXPECT_EQ(table_.pendingCommands, c.pending);
  }
}

TEST_F(KeyFiles, MenuKeyIsTheFirstKeyDefinedExactly) {
  // No comment follows F10's "@@ ", so its blank belongs to the definition and a search for "@@"
  // passes it by. ALTM has the same text as ALTX but comes later.
  Write("QUILLON.KEY", "ALTX @@\r\nF10 @@ \r\nALTM @@\r\nF1 @\r\n");
  table_.LoadBaseKeyFile("QUILLON");
  EXPECT_EQ(table_.KeyNameWithDefinition("@@"), "ALTX");
  EXPECT_EQ(table_.KeyNameWithDefinition("@@ "), "F10");
  // Most keys have no definition, yet an empty text must not match one of them.
  EXPECT_EQ(table_.KeyNameWithDefinition(""), "");
  EXPECT_EQ(table_.KeyNameWithDefinition("@T"), "");
}

TEST_F(KeyFiles, MissingBaseFileLeavesAnEmptyTable) {
  Write("QUILLON.KEY", "F1 one\r\n");
  table_.LoadBaseKeyFile("QUILLON");
  EXPECT_EQ(table_.error(), 0);
  // A failed base load still changes the table: the old F1 is gone and the missing name becomes
  // the current file. Only error() tells it from the load of an empty file.
  table_.LoadBaseKeyFile("NOSUCH");
  EXPECT_EQ(table_.error(), -1);
  EXPECT_EQ(Def("F1"), "");
  EXPECT_EQ(table_.currentFile(), "NOSUCH");
}

TEST_F(KeyFiles, KeyboardResetReloadsEvenWhenTheBaseFileWasLoadedLast) {
  // Select keyboard may load the base file itself as the extra file; a reset then frees
  // the table and must read the base file again rather than skip it as already loaded.
  Write("Quillon.key", "F10 @@\r\n%SWAPBS\r\n");
  table_.LoadBaseKeyFile("QUILLON");
  table_.LoadExtraKeyFile("Quillon");
  // Each reading of the file adds one 906, so the codes count the readings: one as base file, one
  // as extra file.
  EXPECT_EQ(table_.pendingCommands, "906 906 ");
  // Taken before the reset, because the base load sets currentFile anew.
  const std::string extra = table_.currentFile();
  table_.FreeKeyDefinitions();
  table_.LoadBaseKeyFile("Quillon");
  table_.LoadExtraKeyFile(extra);
  EXPECT_EQ(table_.KeyNameWithDefinition("@@"), "F10");
  // The base load after the reset adds the third code. The extra load names the file just read and
  // adds none, and the codes from before the reset are kept.
  EXPECT_EQ(table_.pendingCommands, "906 906 906 ");
}

TEST_F(KeyFiles, NamesAreCutToEightCharacters) {
  Write("LONGNAME.KEY", "F1 long\r\n");
  // The name is cut before the file is looked for; otherwise LONGNAME.KEY would not be found.
  table_.LoadBaseKeyFile("LONGNAMEXYZ");
  EXPECT_EQ(table_.currentFile(), "LONGNAME");
  EXPECT_EQ(Def("F1"), "long");
}

// The pending list is a string of 255 characters: a file full of directives fills it with
// whole codes and no more.
TEST_F(KeyFiles, PendingCommandsStayWithin255Characters) {
  std::string text;
  // 200 directives ask for 800 characters, far more than the list holds.
  for (int i = 0; i < 100; ++i) text += "%SWAPBS\r\n%STRIP8 OFF\r\n";
  Write("QUILLON.KEY", text);
  table_.LoadBaseKeyFile("QUILLON");
  // A 64th code would need 256 characters, one too many, so it is left out whole.
  ASSERT_EQ(table_.pendingCommands.size(), 252u);  // 63 codes of four characters
  EXPECT_EQ(table_.pendingCommands.substr(0, 8), "906 907 ");
  // Position 244 is where the 62nd code starts. Even ones come from %STRIP8 OFF and odd ones from
  // %SWAPBS, so the list ends with 907 and 906.
  EXPECT_EQ(table_.pendingCommands.substr(244), "907 906 ");
}

TEST(KeyNames, ScanCodesOfTheTable) {
  // Pairs of index and scan code that pin the order of the table; 0 with 59 and 9 with 68 are the
  // ends of the run F1 to F10.
  const std::vector<std::pair<int, std::uint8_t>> samples = {
      {0, 59},   {9, 68},   {10, 104}, {19, 113}, {20, 94},  {30, 84},  {39, 93},
      {40, 16},  {49, 25},  {50, 30},  {58, 38},  {59, 44},  {65, 50},  {66, 120},
      {77, 131}, {78, 71},  {79, 73},  {87, 83},  {88, 119}, {89, 132}, {93, 116},
      {94, 15},  {95, 114}, {96, 0},   {97, 0}};
  for (const auto& [index, scan] : samples) EXPECT_EQ(kKeyNames[index].scan, scan) << index;
  // Names in key files are cut to six characters, so a longer name in the table could not be
  // matched.
  for (const KeyName& k : kKeyNames) EXPECT_LE(std::string(k.name).size(), 6u);
}

TEST(ShippedKeyFile, GivesTheMenuKeyAndTheBasicCommands) {
  Dos dos;
  KeyTable table(dos);
  table.KeyTableInit(std::string(QUILLON_SOURCE_DIR) + "/data/");
  table.LoadBaseKeyFile("QUILLON");
  ASSERT_EQ(table.error(), 0);
  EXPECT_EQ(table.KeyNameWithDefinition("@@"), "F10");
  // Loading this file must leave no directive code waiting.
  EXPECT_EQ(table.pendingCommands, "");
  const std::vector<std::pair<std::string, std::string>> wanted = {
      {"&110", "ALTX"}, {"&401", "ALTH"}, {"&201", "ALTD"}, {"&202", "ALTM"},
      {"@TD", "PGDN"},  {"@TU", "PGUP"},  {"&402", "ALTC"}, {"&403", "ALTW"},
      {"&903", "ALTJ"}, {"&901", "ALTL"}, {"&911", "ALTK"}};
  // Searches from definition to key, so the test also fails if an earlier key has the same
  // definition.
  for (const auto& [def, key] : wanted) EXPECT_EQ(table.KeyNameWithDefinition(def), key) << def;
  // 72 is the scan code of cursor up. The definition is kept as written, with a caret and a
  // bracket in place of the ESC byte.
  EXPECT_EQ(table.KeyDefinitionFor(72), "^[[A");
}

}  // namespace
}  // namespace quillon
