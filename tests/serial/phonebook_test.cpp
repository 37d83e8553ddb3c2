/*
 * Drives the phonebook as a user would, with scripted keys and a fake screen, and compares the
 * saved file byte by byte. A test builds an Env, loads the phonebook, queues keys and then calls
 * PhonebookScreen, which runs until the script leaves the list or dials. Steps queued in idle run
 * when the code waits for a key, so they can keep the screen of that moment before typing on. Keys
 * and steps must therefore be queued before the call that uses them, and LoadPhonebook needs them
 * too when the file has a password. Other tests work on the image directly, for sorting, the queue
 * of tagged entries and failed saves.
 */
#include "serial/phonebook.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fake_platform.h"
#include "screen/utils.h"
#include "screen_env.h"
#include "temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order they stand here, and many take an earlier one: dir needs
// tmp, modem needs session and config, menus needs config, autodetect and pending. Keep a new
// member below whatever it is built from.
struct Env : ScreenEnv {
  TempDir tmp{"phonebook"};
  std::string dir = tmp.dir();
  SessionState session;
  Configuration config;
  Emulations emulations{p};
  ModemControl modem{p, session, config.rec(), wm};
  PendingFeatures pending;
  TriggerSet autodetect;
  MenuBar menus{wm, config, autodetect, pending};
  // A pointer, because the phonebook can be built only in the constructor's body, after the
  // configuration has its defaults and the menus exist.
  std::unique_ptr<Phonebook> pb;

  explicit Env(int rows = 25) {
    setup.SetTextMode(rows == 50);
    // The window stops one row above the bottom of the screen: rows 1 to 24 of 25, or 1 to 49 of
    // 50.
    fp.console.SetWindow(1, 1, 80, rows - 1);
    SetConfigDefaults(config.block, dir, nullptr);
    menus.BuildMenus();
    menus.BuildIemsiMenu();
    pb = std::make_unique<Phonebook>(wm, config, menus, emulations, modem, dir);
  }

  std::string File() const { return dir + kPhonebookFileName; }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
  // A file that does not exist reads as an empty string.
  std::string Read(const std::string& name) const {
    std::ifstream f(dir + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Runs at the next wait for a key: keeps the screen, then types.
  void At(std::string& screen, const char* keys) {
    // The step holds a reference to screen and the bare pointer keys, so both must still exist
    // when the wait comes. Pass string literals for keys, and a string that lives as long as the
    // call under test.
    idle.steps.push_back([this, &screen, keys] {
      screen = fp.video.Dump();
      fp.keyboard.Type(keys);
    });
  }
};

// The file is a header of 22 bytes (lock flag, length byte, 20 password characters) and 256
// entries of 156 bytes. Entry 3 starts at 22 + 468 = 490, and entry 255 ends at 39958, the size of
// the whole file.
std::string Entry(const std::string& image, int i) { return image.substr(22 + 156 * i, 156); }

// The 156 bytes of an entry, field by field at their offsets.
std::string EntryBytes(std::uint8_t tag, const std::string& name, const std::string& number,
                       std::uint32_t speed, std::uint8_t is8N1, const std::string& password,
                       std::uint8_t prefix, std::uint16_t iemsi, std::uint8_t terminal,
                       const std::string& lastCalled, const std::string& keyFile,
                       const std::string& comment) {
  // Starting from zeros matters twice: the unused tail of each string field must be zero in the
  // file, and byte 85, the character set, has no parameter here and stays 0 for CP437.
  std::string b(156, '\0');
  // A string is stored as a length byte and its characters. The replace puts in as many bytes as
  // it takes out, so later offsets hold, but the length is not checked: a name over 20 characters
  // would run into the number at 22.
  auto str = [&b](std::size_t at, const std::string& s) {
    b[at] = static_cast<char>(s.size());
    b.replace(at + 1, s.size(), s);
  };
  b[0] = static_cast<char>(tag);
  str(1, name);
  str(22, number);
  // Low byte first: 9600 is 0x2580 and gives 80 25 00 00.
  for (int k = 0; k < 4; ++k) b[43 + k] = static_cast<char>(speed >> (8 * k));
  b[47] = static_cast<char>(is8N1);
  str(48, password);
  b[69] = static_cast<char>(prefix);
  b[70] = static_cast<char>(iemsi & 0xFF);
  b[71] = static_cast<char>(iemsi >> 8);
  b[72] = static_cast<char>(terminal);
  str(73, lastCalled);
  str(86, keyFile);
  str(95, comment);
  return b;
}

// Keys for the editor on entry 3: every field, each pick list chosen by its hot key.
void KeyboardScript(Env& e) {
  // Expects the cursor on entry 0 and exactly one key file. In each text field or pick list the
  // first Enter opens it and the answer closes it and moves on, which is why no Down stands
  // between the fields. The 7E1 field is different: Space toggles it and Enter moves on. The
  // character set is left as it was.
  ScriptedKeyboard& k = e.fp.keyboard;
  for (int i = 0; i < 3; ++i) k.Extended(scan::Down);
  k.Type("E");
  k.Type("\rTest Board\r");
  k.Type("\r127.0.0.1:2323\r");
  k.Type("\r2");  // Predial 2
  k.Type("\r6");  // 9600
  k.Type(" \r");  // 7E1
  k.Type("\rsecret\r");
  k.Type("\r-");   // no IEMSI
  k.Type("\r1");   // VT100
  k.Type("\r\r");  // the only key file
  k.Type("\rA comment\r");
  k.Type("\x1b\x1b");  // leave the editor, then the list
}

TEST(PhonebookFile, AnEntryWrittenByTheEditorLandsAtItsOffsetWithEveryField) {
  Env e;
  e.Write("BOARD.KEY", "");
  e.pb->LoadPhonebook(e.File());  // no file yet: every entry gets the defaults
  ASSERT_TRUE(e.pb->unlocked);
  KeyboardScript(e);
  PhonebookEntry chosen;
  // False means the list was left without choosing an entry to dial.
  EXPECT_FALSE(e.pb->PhonebookScreen(chosen));
  // A key left over would mean that the script and the editor got out of step, and the fields
  // below could then be wrong for that reason alone.
  EXPECT_EQ(e.fp.keyboard.Pending(), 0u);
  ASSERT_TRUE(e.pb->changed);
  ASSERT_TRUE(e.pb->SavePhonebook());

  const std::string image = e.Read(kPhonebookFileName);
  ASSERT_EQ(image.size(), 39958u);
  EXPECT_EQ(image.substr(0, 22), std::string(22, '\0'));
  // Choosing no IEMSI is stored as 16 and VT100 as 6, and the key file goes in without its
  // extension.
  EXPECT_EQ(Entry(image, 3), EntryBytes(0, "Test Board", "127.0.0.1:2323", 9600, 0, "secret", 2, 16,
                                        6, "", "BOARD", "A comment"));
  // The others carry the defaults of a fresh phonebook: ANSI BBS, the configured speed.
  EXPECT_EQ(Entry(image, 0), EntryBytes(0, "", "", 2400, 1, "", 1, 1, 3, "", "", ""));
  EXPECT_EQ(Entry(image, 255), Entry(image, 0));
}

TEST(PhonebookFile, TheCharacterSetIsByte85WhichOlderFilesHoldAsZero) {
  Env e;
  // An older file: byte 85 of every entry is 0, so its entry is a CP437 one.
  std::string image(39958, '\0');
  image.replace(22, 156,
                EntryBytes(0, "Old Board", "bbs.example.org", 2400, 1, "", 1, 1, 3, "", "", ""));
  e.Write(kPhonebookFileName, image);
  e.pb->LoadPhonebook(e.File());
  ASSERT_FALSE(e.pb->image.entries[0].Utf8());
  e.fp.keyboard.Type("E");
  e.fp.keyboard.Extended(scan::PgDn);  // the last field of the editor
  std::string editor;
  e.At(editor, " \x1b\x1b");  // UTF-8, leave the editor and the list
  PhonebookEntry chosen;
  EXPECT_FALSE(e.pb->PhonebookScreen(chosen));
  EXPECT_NE(editor.find("Charset       : CP437"), std::string::npos) << editor;
  ASSERT_TRUE(e.pb->SavePhonebook());
  // One byte may differ from the old entry. The rest must come back as it was read, so an older
  // file is not altered beyond the field that was edited.
  std::string expected = image.substr(22, 156);
  expected[85] = 1;
  EXPECT_EQ(Entry(e.Read(kPhonebookFileName), 0), expected);
  EXPECT_TRUE(e.pb->image.entries[0].Utf8());
}

TEST(PhonebookFile, AShortFileLoadsWithTheRestEmptyAndNoTags) {
  Env e;
  // 1000 bytes hold the header, six whole entries (up to 22 + 936 = 958) and the first 42 bytes of
  // entry 6. The letters put something in nearly all fields, so a byte lost or moved while loading
  // shows up.
  std::string bytes(1000, '\0');
  for (int i = 0; i < 1000; ++i) bytes[i] = static_cast<char>('A' + i % 26);
  bytes[0] = 0;             // not locked
  bytes[22 + 156 * 0] = 1;  // tagged in the file
  bytes[22 + 156 * 5] = 1;
  e.Write(kPhonebookFileName, bytes);
  e.pb->LoadPhonebook(e.File());
  ASSERT_TRUE(e.pb->unlocked);
  // The image in memory has the layout of the file without padding, so its bytes can be compared
  // with it directly.
  const std::string loaded(reinterpret_cast<const char*>(&e.pb->image), sizeof e.pb->image);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(loaded[22 + 156 * i], '\0') << "entry " << i;
  std::string expected = bytes + std::string(39958 - 1000, '\0');
  // Seven entries, because the tag byte of the cut entry 6, at 958, was still in the file. What
  // the file lacks is zero, unlike a missing file, whose entries get the defaults.
  for (int i = 0; i < 7; ++i) expected[22 + 156 * i] = '\0';
  EXPECT_EQ(loaded, expected);
  // Dropping the tags does not count as a change worth saving.
  EXPECT_FALSE(e.pb->changed);
}

TEST(PhonebookFile, ASaveThatFailsLeavesTheOldFileWhole) {
  Env e;
  // Byte 0 is cleared so that the phonebook is not locked; otherwise loading would ask for a
  // password and no keys are queued.
  const std::string old = std::string(39958, '\x11').replace(0, 1, 1, '\0');
  e.Write(kPhonebookFileName, old);
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[0].Name = "Changed";
  e.pb->changed = true;
  // Where the new image would be written first stands a directory.
  fs::create_directory(e.File() + ".tmp");
  EXPECT_FALSE(e.pb->SavePhonebook());
  EXPECT_EQ(e.Read(kPhonebookFileName), old);
  fs::remove(e.File() + ".tmp");
  // Nothing marks the phonebook as changed again between the two calls, so the failed save must
  // keep the new name in memory for this one to write.
  EXPECT_TRUE(e.pb->SavePhonebook());
  // Skips the tag byte and takes the length, 7, and the name. The literal is in two parts because
  // the C of Changed is a hex digit and would join the escape.
  EXPECT_EQ(Entry(e.Read(kPhonebookFileName), 0).substr(1, 8),
            "\x07"
            "Changed");
}

TEST(PhonebookPassword, IsStoredInUpperCaseShownMaskedAndAskedForAtTheNextLoad) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  std::string typing, mismatch;
  e.fp.keyboard.Extended(scan::AltP);
  e.fp.keyboard.Type("Se");
  // The two answers are "Secret" and "secret". They match because case does not count, and what is
  // stored is SECRET.
  e.At(typing, "cret\rsecret\r");  // the screen while the first answer is being typed
  e.idle.steps.push_back([&e] {
    e.fp.keyboard.Extended(scan::AltP);
    e.fp.keyboard.Type("abc\rabd\r");
  });
  e.At(mismatch, "\r");  // the error window
  // Esc in a prompt keeps the password that is set.
  e.idle.steps.push_back([&e] {
    e.fp.keyboard.Extended(scan::AltP);
    // The first Esc leaves the prompt, the second the list.
    e.fp.keyboard.Type("\x1b\x1b");
  });
  PhonebookEntry chosen;
  EXPECT_FALSE(e.pb->PhonebookScreen(chosen));
  EXPECT_EQ(typing.find("Se"), std::string::npos) << typing;
  EXPECT_NE(typing.find("(Give password)"), std::string::npos) << typing;
  EXPECT_NE(typing.find("Password: \xFE\xFE"), std::string::npos) << typing;
  EXPECT_NE(mismatch.find("Sorry, passwords don't match."), std::string::npos) << mismatch;
  ASSERT_TRUE(e.pb->SavePhonebook());
  // Lock flag 1, length 6, six characters and 14 zeros make up the 22 bytes. This also shows that
  // neither the mismatched pair nor the cancelled prompt replaced the first password.
  EXPECT_EQ(e.Read(kPhonebookFileName).substr(0, 22),
            std::string("\x01\x06SECRET") + std::string(14, '\0'));

  // The next start asks; the answer counts in any case.
  Env again;
  again.Write(kPhonebookFileName, e.Read(kPhonebookFileName));
  // Typed in advance because the question comes up inside LoadPhonebook.
  again.fp.keyboard.Type("secret\r");
  again.pb->LoadPhonebook(again.File());
  EXPECT_TRUE(again.pb->unlocked);

  Env wrong;
  wrong.Write(kPhonebookFileName, e.Read(kPhonebookFileName));
  std::string error;
  wrong.fp.keyboard.Type("guess\r");
  wrong.At(error, "\r");
  wrong.pb->LoadPhonebook(wrong.File());
  EXPECT_FALSE(wrong.pb->unlocked);
  EXPECT_NE(error.find("   Wrong password entered!   "), std::string::npos) << error;
  // The list asks again and shows nothing after another wrong answer.
  wrong.fp.keyboard.Type("\x1b\r");
  // Esc at the prompt does not unlock the list either, and the call returns without an entry.
  EXPECT_FALSE(wrong.pb->PhonebookScreen(chosen));
  EXPECT_FALSE(wrong.pb->unlocked);
}

TEST(PhonebookPassword, AnEmptyPasswordRemovesTheLockForGood) {
  Env e;
  std::string bytes(39958, '\0');
  // Two literals, since A, B and C are hex digits and would be read as part of \x03.
  bytes.replace(0, 5,
                "\x01\x03"
                "ABC");
  e.Write(kPhonebookFileName, bytes);
  e.fp.keyboard.Type("abc\r");
  e.pb->LoadPhonebook(e.File());
  ASSERT_TRUE(e.pb->unlocked);
  e.fp.keyboard.Extended(scan::AltP);
  // Enter twice gives an empty password and its confirmation, then Esc leaves the list.
  e.fp.keyboard.Type("\r\r\x1b");
  PhonebookEntry chosen;
  e.pb->PhonebookScreen(chosen);
  ASSERT_TRUE(e.pb->SavePhonebook());
  // The whole header is zero: the flag is off and the characters of the old password are gone too,
  // not just its length.
  EXPECT_EQ(e.Read(kPhonebookFileName).substr(0, 22), std::string(22, '\0'));
}

TEST(PhonebookSort, UnusedLastEqualNamesKeepTheirOrderUpperCaseFirst) {
  PhonebookEntry entries[kPhonebookEntries] = {};
  const char* names[] = {"beta", "", "Alpha", "Zulu", "alpha", "", "Alpha", "Beta"};
  for (int i = 0; i < 8; ++i) {
    entries[i].Name = names[i];
    // The comment records where an entry stood before the sort, so equal names can be told apart:
    // the Alpha from place 2 must come before the one from place 6.
    entries[i].Comment = IntToStr(i);
    entries[i].Tagged = i == 6;
  }
  entries[200].Name = "Middle";
  SortEntries(entries);
  const char* order[][2] = {{"Alpha", "2"}, {"Alpha", "6"}, {"Beta", "7"}, {"Middle", ""},
                            {"Zulu", "3"},  {"alpha", "4"}, {"beta", "0"}};
  // Names compare by character code, so Zulu (Z is 0x5A) comes before alpha (a is 0x61).
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(entries[i].Name.str(), order[i][0]) << i;
    EXPECT_EQ(entries[i].Comment.str(), order[i][1]) << i;
  }
  EXPECT_TRUE(entries[1].Tagged.get());  // the tag moved with its entry
  for (int i = 7; i < kPhonebookEntries; ++i) EXPECT_TRUE(entries[i].Name.empty()) << i;
  EXPECT_EQ(entries[7].Comment.str(), "1");  // unused entries keep their order too
  EXPECT_EQ(entries[8].Comment.str(), "5");
}

TEST(PhonebookQueue, TaggedEntriesAfterTheCursorInTurnOrTheCursorAlone) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  PhonebookEntry got;
  e.pb->cursor = 10;
  e.pb->NextQueuedEntry(got);
  EXPECT_EQ(e.pb->cursor, 10);  // nothing tagged: the entry at the cursor again
  for (int i : {3, 12, 255}) {
    e.pb->image.entries[i].Tagged = true;
    e.pb->image.entries[i].Name = "E" + IntToStr(i);
  }
  std::string seen;
  // The search starts behind the cursor and wraps round. From 10 it finds 12, then 255, then 3 and
  // 12 again, and each find moves the cursor.
  for (int k = 0; k < 4; ++k) {
    e.pb->NextQueuedEntry(got);
    seen += got.Name.str() + " ";
  }
  EXPECT_EQ(seen, "E12 E255 E3 E12 ");
  // Works on the entry at the cursor, here 12, the last one the queue gave out. StampLastCalled
  // below writes its date to the same entry.
  e.pb->UntagQueued();
  EXPECT_FALSE(e.pb->image.entries[12].Tagged.get());
  EXPECT_TRUE(e.pb->image.entries[3].Tagged.get());
  e.fp.clock.Set(2026, 12, 21, 10, 0, 0);
  e.pb->StampLastCalled();
  EXPECT_EQ(e.pb->image.entries[12].LastCalled.str(), "21-Dec");
  EXPECT_TRUE(e.pb->changed);
}

TEST(PhonebookScreen, ListLayoutAndKeys) {
  for (int rows : {25, 50}) {
    Env e(rows);
    // Entries of a fresh phonebook have IEMSI number 1, which is iemsi[0], as the numbers count
    // from 1. The list shows the name without its tilde.
    e.config.block.iemsi[0].MenuName = "~Default";
    e.pb->LoadPhonebook(e.File());
    PhonebookEntry& b = e.pb->image.entries[1];
    b.Name = "Quillon Test BBS";
    b.Number = "127.0.0.1:2323";
    b.Speed = 38400;
    b.LastCalled = "21-Dec";
    b.Comment = "the local test board";
    std::string first, tagged, last;
    e.fp.keyboard.Extended(scan::Down);
    std::uint8_t attrs[3] = {};
    e.idle.steps.push_back([&e, &first, &attrs] {
      first = e.fp.video.Dump();
      // Rows count from 0: row 0 is the top of the frame with the title, rows 1 to 3 are the
      // header, entry 0 and entry 1. Column 2 lies inside the frame.
      for (int r = 0; r < 3; ++r) attrs[r] = e.fp.video.At(2, r + 1).attr;
      e.fp.keyboard.Type(" ");
    });
    e.At(tagged, "");
    // Takes the place of the step just queued by At, because End is an extended key and At can
    // only type characters.
    e.idle.steps.back() = [&e, &tagged] {
      tagged = e.fp.video.Dump();
      e.fp.keyboard.Extended(scan::End);
    };
    e.At(last, "\x1b");
    PhonebookEntry chosen;
    EXPECT_FALSE(e.pb->PhonebookScreen(chosen));
    std::istringstream lines(first);
    std::string line, header, entry0, entry1;
    std::getline(lines, line);
    std::getline(lines, header);
    std::getline(lines, entry0);
    std::getline(lines, entry1);
    EXPECT_EQ(header.substr(0, 14), "\xBA NR  Remote n") << first;
    EXPECT_NE(line.find("(Phonebook)"), std::string::npos) << first;
    std::string blank0 = "   0";
    // 78 columns and a frame character on either side make the 80 of the screen.
    blank0.resize(78, ' ');
    EXPECT_EQ(entry0, "\xBA" + blank0 + "\xBA") << first;
    EXPECT_EQ(entry1.substr(1, 77),
              "   1 Quillon Test BBS     127.0.0.1:2323       38400 21-Dec Default          ")
        << first;
    EXPECT_NE(first.find(" Comment: the local test board"), std::string::npos) << first;
    EXPECT_EQ(attrs[0], e.wm.Colours(1).frameAttr);  // the header
    EXPECT_EQ(attrs[1], e.wm.Colours(1).lineAttr);
    EXPECT_EQ(attrs[2], e.wm.Colours(1).promptAttr);  // the current entry
    EXPECT_NE(tagged.find("\xBA\xFE  1 Quillon"), std::string::npos) << tagged;
    // End: entry 255 in the last list row, whatever the height.
    std::istringstream rowsOf(last);
    std::string row;
    for (int r = 0; r <= rows - 5; ++r) std::getline(rowsOf, row);
    EXPECT_EQ(row.substr(0, 5), "\xBA 255") << last;
    EXPECT_EQ(e.pb->cursor, 255);
  }
}

TEST(PhonebookScreen, EnterDialsAnEntryWithANumberAndEditsOneWithout) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[0].Name = "No number";
  e.pb->image.entries[1].Name = "Board";
  e.pb->image.entries[1].Number = "bbs.example.org";
  const PhonebookEntry before = e.pb->image.entries[0];
  std::string editor;
  // Entry 0 has no number, so Enter opens the editor instead of dialing. Esc then goes back to the
  // list, where Down and Enter choose entry 1.
  e.fp.keyboard.Type("\r");
  e.At(editor, "\x1b");
  e.idle.steps.push_back([&e] {
    e.fp.keyboard.Extended(scan::Down);
    e.fp.keyboard.Type("\r");
  });
  PhonebookEntry chosen;
  ASSERT_TRUE(e.pb->PhonebookScreen(chosen));
  EXPECT_NE(editor.find("(Dial entry)"), std::string::npos) << editor;
  EXPECT_NE(editor.find("Name          : No number"), std::string::npos) << editor;
  // Opening the editor and leaving it with Esc must not alter a single byte of the entry.
  EXPECT_EQ(std::memcmp(&before, &e.pb->image.entries[0], sizeof before), 0);
  EXPECT_EQ(chosen.Number.str(), "bbs.example.org");
  EXPECT_EQ(e.pb->cursor, 1);
  EXPECT_TRUE(e.pb->changed);
}

TEST(PhonebookScreen, RemoveClearsTheEntryAndSortKeepsTheCursor) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[0].Name = "Zed";
  e.pb->image.entries[0].Password = "pw";
  e.pb->image.entries[1].Name = "Abe";
  std::string help;
  e.fp.keyboard.Extended(scan::AltS);
  e.fp.keyboard.Extended(scan::F1);
  e.At(help, "\r");
  e.idle.steps.push_back([&e] {
    // The sort moves Zed to place 1 while the cursor stays at place 0, so Down reaches Zed. Had
    // the cursor followed the entry, Down would lead to place 2 and Zed would survive.
    e.fp.keyboard.Extended(scan::Down);
    e.fp.keyboard.Extended(scan::AltR);
    e.fp.keyboard.Type("Y\x1b");
  });
  PhonebookEntry chosen;
  EXPECT_FALSE(e.pb->PhonebookScreen(chosen));
  EXPECT_NE(help.find(" [ALT-P]  Lock dialing dir"), std::string::npos) << help;
  EXPECT_EQ(e.pb->image.entries[0].Name.str(), "Abe");
  // The password went with the entry. A removed entry gets terminal 1, where those of a fresh
  // phonebook have 3.
  EXPECT_EQ(Entry(std::string(reinterpret_cast<const char*>(&e.pb->image), 39958), 1),
            EntryBytes(0, "", "", 2400, 1, "", 1, 1, 1, "", "", ""));
  EXPECT_TRUE(e.pb->changed);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// An unused entry shows no tag, so it takes none, and the queue never stops on one.
TEST(PhonebookQueue, UnusedEntriesCannotBeTaggedAndAreSkipped) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[1].Name = "One";
  e.fp.keyboard.Type(" ");  // on entry 0, unused
  e.fp.keyboard.Extended(scan::Down);
  // Space does not move the cursor, so entry 1 is the one tagged here.
  e.fp.keyboard.Type(" \x1b");
  PhonebookEntry got;
  EXPECT_FALSE(e.pb->PhonebookScreen(got));
  EXPECT_FALSE(e.pb->image.entries[0].Tagged.get());
  EXPECT_TRUE(e.pb->image.entries[1].Tagged.get());
  // A tag left on an entry that was emptied since (a file written by another program).
  e.pb->image.entries[7].Tagged = true;
  e.pb->cursor = 1;
  e.pb->NextQueuedEntry(got);
  // The search passes entry 7, which has a tag but no name, wraps round and comes back to entry 1,
  // the one usable tag.
  EXPECT_EQ(e.pb->cursor, 1);
  EXPECT_EQ(got.Name.str(), "One");
}

// A new phonebook's entries are 8N1 whatever the configured line setting is.
TEST(PhonebookFile, ANewPhonebookIsEightNOne) {
  Env e;
  // The opposite of what is expected below, so an entry that copied the configuration would show.
  e.config.rec().Is8N1 = false;
  e.pb->LoadPhonebook(e.File());
  for (const PhonebookEntry& entry : e.pb->image.entries) ASSERT_TRUE(entry.Is8N1.get());
  EXPECT_TRUE(DemoBoardEntry(e.config.rec()).Is8N1.get());
  // An entry made in the editor still takes the configured setting.
  EXPECT_FALSE(NewEntry(e.config.rec()).Is8N1.get());
}

// A key file whose name does not fit the 8 characters is refused, not cut.
TEST(PhonebookEditor, AKeyFileNameTooLongIsRefused) {
  Env e;
  // Ten characters before the dot, where the field holds eight.
  e.Write("LONGERNAME.KEY", "");
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[0].Name = "Board";
  e.pb->image.entries[0].KeyFile = "OLD";
  std::string screen;
  e.fp.keyboard.Type("E");
  e.fp.keyboard.Extended(scan::PgDn);  // Charset
  e.fp.keyboard.Extended(scan::Up);
  e.fp.keyboard.Extended(scan::Up);  // Keyboard def.
  // The first Enter opens the list of key files, the second picks the only one there.
  e.fp.keyboard.Type("\r\r");
  e.At(screen, "x\x1b\x1b");
  PhonebookEntry got;
  EXPECT_FALSE(e.pb->PhonebookScreen(got));
  EXPECT_NE(screen.find("A key file name may have at most 8 characters before the dot."),
            std::string::npos)
      << screen;
  EXPECT_EQ(e.pb->image.entries[0].KeyFile.str(), "OLD");
}

// A number longer than its 20 characters goes into the alias file under a short name; the
// list and the editor show the address.
TEST(PhonebookEditor, ALongAddressGetsAnAlias) {
  Env e;
  // The file ends without a line break and already has the alias that My Board would get. So the
  // new line must start on its own row, and the name needs a suffix.
  e.Write("Quillon.alias", "# mine\nbbs-myboard  other.example.org:23");
  e.pb->LoadPhonebook(e.File());
  std::string list;
  // The address has 23 characters, three more than the field holds.
  e.fp.keyboard.Type("E\rMy Board\r\rssh:user@127.0.0.1:6422\r\x1b");
  e.At(list, "\x1b");
  PhonebookEntry got;
  EXPECT_FALSE(e.pb->PhonebookScreen(got));
  // A reference into the image, so the check at the end sees what the second visit to the editor
  // left there.
  const PhonebookEntry& entry = e.pb->image.entries[0];
  EXPECT_EQ(entry.Number.str(), "bbs-myboard-2");
  EXPECT_EQ(e.Read("Quillon.alias"),
            "# mine\nbbs-myboard  other.example.org:23\nbbs-myboard-2  ssh:user@127.0.0.1:6422\n");
  // The list cuts the address to the 20 characters of its column, which drops the last three
  // digits of the port.
  EXPECT_NE(list.find("  0 My Board             ssh:user@127.0.0.1:6"), std::string::npos) << list;

  // Something long that is no address stays out.
  std::string box;
  // The first two Enters open the name and accept it unchanged, the third opens the number.
  e.fp.keyboard.Type("E\r\r\rexec:some program with words\r");
  e.At(box, "x\x1b\x1b");
  EXPECT_FALSE(e.pb->PhonebookScreen(got));
  EXPECT_NE(box.find("Only an address can be longer than 20 characters."), std::string::npos)
      << box;
  EXPECT_EQ(entry.Number.str(), "bbs-myboard-2");
}

// F finds the next entry holding a text in its name or number, from the cursor on.
TEST(PhonebookScreen, FindMovesToTheNextMatch) {
  Env e;
  e.pb->LoadPhonebook(e.File());
  e.pb->image.entries[3].Name = "Alpha BBS";
  e.pb->image.entries[40].Name = "Other";
  e.pb->image.entries[40].Number = "alpha.example.org";
  e.pb->image.entries[90].Name = "Beta";
  struct Case {
    int from;
    const char* find;
    int to;
    bool box;
  } cases[] = {{0, "alpha", 3, false},
               {3, "ALPHA", 40, false},
               {40, "alpha", 3, false},  // round to the start
               {5, "gamma", 5, true}};
  // The search begins behind the cursor, so "ALPHA" from entry 3 goes on to 40 instead of staying
  // on 3, and it matches the number there in any case. A text found nowhere leaves the cursor
  // alone.
  for (const Case& c : cases) {
    e.pb->cursor = static_cast<std::uint16_t>(c.from);
    std::string screen;
    e.fp.keyboard.Type("f");
    e.fp.keyboard.Type(c.find);
    e.fp.keyboard.Type("\r");
    if (c.box) {
      e.At(screen, "x\x1b");
    } else {
      e.fp.keyboard.Type("\x1b");
    }
    PhonebookEntry got;
    EXPECT_FALSE(e.pb->PhonebookScreen(got));
    EXPECT_EQ(e.pb->cursor, c.to) << c.find;
    // Compared with c.box both ways, so a message in a search that succeeds would fail too; screen
    // stays empty in those cases.
    EXPECT_EQ(screen.find("No entry has that in its name or number.") != std::string::npos, c.box)
        << screen;
  }
}

}  // namespace
}  // namespace quillon
