/*
 * Checks how a dialing list in INI form becomes phonebook entries. Most tests hand
 * ImportDialingList the list text, a phonebook image in memory, an entry of defaults and the text
 * of the alias file, then look at the image, the counters and the report lines. Two go through
 * RunImportList with files in a temporary directory, where the exit code and what was printed or
 * left on disk count. The alias text is input as well as output: what comes back in newAliases has
 * to be added to it before a later import can recognise the boards behind those names.
 */
#include "serial/phonebook_import.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/config_record.h"
#include "platform/dos.h"
#include "serial/phonebook.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Speed and Terminal are read back from an imported entry further down, which shows that the
// import starts from this entry and lays the fields of the list over it.
PhonebookEntry Defaults() {
  PhonebookEntry d{};
  d.Speed = 2400;
  d.Is8N1 = true;
  d.Prefix = 1;
  d.IemsiNumber = 1;
  d.Terminal = 3;
  return d;
}

// A port that is the default of its type is left out of the number: 23 for telnet, 22 for SSH,
// while 2222 stays. The expected numbers fit the 20 characters of the field, the longest being
// bbs.example.org:2323 with 15 + 5, so no alias is needed here.
TEST(PhonebookImport, EachConnectionTypeGivesTheNumberTheModemDials) {
  struct Case {
    const char* section;
    const char* number;  // empty: skipped
  } cases[] = {
      {"Address=bbs.example.org\nPort=23\nConnectionType=Telnet", "bbs.example.org"},
      {"Address=bbs.example.org\nPort=2323", "bbs.example.org:2323"},  // telnet by default
      {"Address=telnet://10.0.0.5:2323/\nConnectionType=telnet", "10.0.0.5:2323"},
      {"Address=10.0.0.5\nPort=5000\nConnectionType=Raw", "raw:10.0.0.5:5000"},
      {"Address=bbs.ex.org\nPort=22\nConnectionType=SSH\nUsername=joe", "ssh:joe@bbs.ex.org"},
      {"Address=bbs.ex.org\nPort=2222\nConnectionType=SSH", "ssh:bbs.ex.org:2222"},
      {"Address=2001:db8::1\nPort=23", "[2001:db8::1]"},
      {"Address=bbs.example.org\nConnectionType=RLogin", ""},
      {"Address=-oProxyCommand=x\nConnectionType=SSH", ""},  // never an option for ssh
      {"Address=bbs.example.org\nConnectionType=SSH\nUsername=-oops", ""},
      {"Address=bbs example org", ""},
      {"Address=bbs.example.org\nPort=99999", ""},
      {"Port=23", ""},
  };
  for (const Case& c : cases) {
    PhonebookImage image{};
    const std::string list = std::string("[Board]\n") + c.section + "\n";
    const ImportResult r = ImportDialingList(list, image, Defaults(), "");
    EXPECT_EQ(image.entries[0].Number.str(), c.number) << c.section;
    // An empty expected number stands for a skipped section: *c.number is then the terminating
    // zero, and added must be 0.
    EXPECT_EQ(r.added, *c.number ? 1 : 0) << c.section;
  }
}

TEST(PhonebookImport, FillsFreeEntriesOnlyAndSaysWhatItDid) {
  PhonebookImage image{};
  image.entries[0].Name = "Mine";
  image.entries[0].Number = "bbs.example.org";
  image.entries[2].Name = "Also mine";
  // The four sections have one outcome each. Known matches entry 0 although the case differs, New
  // One takes entry 1, the free place between two used ones, Old has a type that is not supported
  // and Empty has no address. Lines end in CR LF, and the CR must not end up in a value.
  const std::string list =
      "; a comment\r\n[Known]\r\nAddress=BBS.example.org\r\n"
      "[New One]\r\nAddress=new.example.org\r\nPassword=s3cret\r\nComment=nice board\r\n"
      "[Old]\r\nAddress=old.example.org\r\nConnectionType=RLogin\r\n"
      "[Empty]\r\n";
  const ImportResult r = ImportDialingList(list, image, Defaults(), "");
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.unsupported, 1);
  EXPECT_EQ(r.noAddress, 1);
  EXPECT_EQ(image.entries[0].Name.str(), "Mine");
  EXPECT_EQ(image.entries[2].Name.str(), "Also mine");
  const PhonebookEntry& e = image.entries[1];
  EXPECT_EQ(e.Name.str(), "New One");
  EXPECT_EQ(e.Number.str(), "new.example.org");
  EXPECT_EQ(e.Password.str(), "s3cret");
  EXPECT_EQ(e.Comment.str(), "nice board");
  EXPECT_EQ(e.Terminal, 3);
  EXPECT_EQ(e.Speed.get(), 2400u);
  std::string all;
  for (const std::string& l : r.lines) all += l + "\n";
  EXPECT_NE(all.find("Present  Known"), std::string::npos) << all;
  // The report has columns: 9 characters for the outcome, 21 for the name, then the detail.
  EXPECT_NE(all.find("Added    New One              new.example.org as entry 1"), std::string::npos)
      << all;
  EXPECT_NE(all.find("Skipped  Old                  connection type \"rlogin\""), std::string::npos)
      << all;
  EXPECT_NE(all.find("Skipped  Empty                no Address= line"), std::string::npos) << all;
  // The password reaches the entry but must not show up in the report.
  EXPECT_EQ(all.find("s3cret"), std::string::npos) << all;
}

TEST(PhonebookImport, LongAddressesGetAnAliasAndAFullPhonebookStops) {
  PhonebookImage image{};
  // Entries 0 to 254 are taken, so 255 is the one free place. Particles! gets it, and Second,
  // though short enough to need no alias, counts as notAdded.
  for (int i = 0; i < kPhonebookEntries - 1; ++i) image.entries[i].Name = "x";
  const std::string list =
      "[Particles!]\nAddress=particlesbbs.dyndns.org\nPort=6400\n"
      "[Second]\nAddress=second.example.org\n";
  const std::string aliases = "bbs-particles  taken.example.org\n";
  const ImportResult r = ImportDialingList(list, image, Defaults(), aliases);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.notAdded, 1);
  // The address with its port has 28 characters, so the entry holds an alias made from the section
  // name, in lower case and without the exclamation mark. The alias text already has
  // bbs-particles, hence the -2.
  EXPECT_EQ(image.entries[255].Number.str(), "bbs-particles-2");
  EXPECT_EQ(r.newAliases, "bbs-particles-2  particlesbbs.dyndns.org:6400\n");
  // Importing again finds the board behind its alias.
  PhonebookImage again = image;
  again.entries[0] = PhonebookEntry{};
  const ImportResult twice = ImportDialingList(list, again, Defaults(), aliases + r.newAliases);
  EXPECT_EQ(twice.present, 1);
  EXPECT_EQ(twice.added, 1);  // only the one that did not fit before
  EXPECT_EQ(again.entries[0].Number.str(), "second.example.org");
}

// Ten thousand boards whose addresses all need an alias, in one list: each is checked
// against the phonebook and the aliases without reading the alias text again.
TEST(PhonebookImport, TenThousandLongAddressesAreImportedInOnePass) {
  std::string list;
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    list += "[Board " + n + "]\nAddress=board-number-" + n + ".example.org\nPort=2323\n";
  }
  // The phonebook is full when this section is reached, yet it must count as present and not as
  // notAdded. The 10001 sections split into 256 added, 9744 not added and 1 present.
  list += "[Again]\nAddress=board-number-7.example.org\nPort=2323\n";
  std::string aliases;
  for (int i = 0; i < 2000; ++i) aliases += "old-" + std::to_string(i) + "  old.example.org\n";
  PhonebookImage image{};
  const ImportResult r = ImportDialingList(list, image, Defaults(), aliases);
  EXPECT_EQ(r.added, kPhonebookEntries);
  EXPECT_EQ(r.notAdded, 10000 - kPhonebookEntries);
  EXPECT_EQ(r.present, 1);  // "Again" is board 7, added first
  EXPECT_EQ(image.entries[7].Number.str(), "bbs-board7");
  EXPECT_EQ(image.entries[255].Number.str(), "bbs-board255");
  EXPECT_NE(r.newAliases.find("bbs-board255  board-number-255.example.org:2323\n"),
            std::string::npos);
}

// What the list holds is printed with its control characters made visible: a name or an
// address cannot set the terminal's title or move its cursor.
TEST(PhonebookImport, ControlCharactersOfTheListArePrintedVisibly) {
  const TempDir dir("import");
  const std::string home = dir.dir();
  // The literal is split after \x9B because a hex escape takes in all hex digits that follow, so
  // the 31 of "31m" would become part of it.
  std::ofstream(home + "list.ini", std::ios::binary)
      << "[Evil\x1b]0;X\x07 Board]\nAddress=bbs.example.org\n"
         "[Bad \x1b[2J]\nAddress=a\x1b[Hb.example.org\n"
         "[C1 \xC2\x9B"
         "31m]\nAddress=c1.example.org\n"
         "[Caf\xC3\xA9 \x7F\xFF]\nAddress=cafe.example.org\n";
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_EQ(RunImportList(Dos{}, home, home + "list.ini", out, err), 0);
  std::rewind(out);
  std::string text;
  // An int keeps EOF apart from a byte of 0xFF.
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  std::fclose(err);
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 || c == '\n') << int{c} << "\n" << text;
  EXPECT_NE(text.find("Added    Evil^[]0;X^G Board"), std::string::npos) << text;
  EXPECT_NE(text.find("the address \"a^[[Hb.example.org\" is no host name"), std::string::npos)
      << text;
  // A control character above 0x7F is shown as M- and the form of its low seven bits: 0x9B less
  // 0x80 is 0x1B, so M-^[. The valid UTF-8 letter in the next check passes unchanged, while the
  // stray 0xFF becomes M-^?.
  EXPECT_NE(text.find("C1 M-^[31m"), std::string::npos) << text;
  EXPECT_NE(text.find("Caf\xC3\xA9 ^?M-^?"), std::string::npos) << text;
}

// An alias file of the read limit or more was read in part: it is not written back with
// the new aliases (that would lose its rest), and nothing is added.
TEST(PhonebookImport, AnAliasFileTooBigToReadWholeIsLeftAlone) {
  const TempDir dir("alias");
  const std::string home = dir.dir();
  // Ten bytes over the limit, so a file written back from a partial read would differ in size. The
  // address in the list has 33 characters and needs an alias, which brings this file into play.
  const std::string big(kAliasFileLimit + 10, '#');
  std::ofstream(home + "Quillon.alias", std::ios::binary) << big;
  std::ofstream(home + "list.ini") << "[Long]\nAddress=a-very-long-host-name.example.org\n";
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunImportList(Dos{}, home, home + "list.ini", out, err), 1);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(fs::file_size(home + "Quillon.alias"), big.size());
  EXPECT_FALSE(fs::exists(home + "Quillon.DIR"));
}

}  // namespace
}  // namespace quillon
