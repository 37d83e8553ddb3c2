/*
 * Runs the IEMSI record editor on scripted keys and checks the record it leaves behind. Each test
 * hooks the idle callback to queue the whole key sequence once the editor waits for input, then
 * calls EditIemsiRecord, which edits the record in place and returns after the final Esc (27). The
 * assertions therefore run with the window already closed.
 */
#include "config/iemsi_editor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "screen/utils.h"
#include "screen_env.h"

namespace quillon {
namespace {

struct Editor : ScreenEnv {
  FieldEditor fields{wm};
  ScriptedKeyboard& kb = fp.keyboard;
};

IemsiRecord Sample() {
  IemsiRecord r;
  r.MenuName = "~Default";
  r.HotKey = 'D';
  r.UserName = "Joe Caller";
  r.Alias = "Joe";
  r.Location = "Springfield";
  r.VoicePhone = "555-9876";
  r.DataPhone = "555-1234";
  r.BirthDate = "17-03-1965";
  r.ReadNews = r.HotKeys = r.MorePrompt = true;
  return r;
}

// A golden file that cannot be opened gives an empty string, so the comparison fails instead of
// being skipped.
std::string Golden(const char* name) {
  std::ifstream f(std::string(QUILLON_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

TEST(EditIemsiRecord, ShowsEveryFieldAndEditsInPlace) {
  Editor e;
  IemsiRecord r = Sample();
  std::string shown;
  // The first wait comes on the menu name once every field has been drawn.
  e.idle.onIdle = [&] {
    shown = Cp437ToUtf8(e.fp.video.Dump());
    e.kb.Type('\r');
    e.kb.Type("B~ox");  // replaces the old name
    e.kb.Type('\r');    // accepted; the focus moves to the name
    e.kb.Extended(scan::PgDn);
    e.kb.Extended(scan::Up);
    e.kb.Extended(scan::Up);     // QuietMode
    e.kb.Type(' ');              // flips it
    e.kb.Extended(scan::Up);     // ScreenClearing
    e.kb.Extended(scan::Up);     // HotKeys
    e.kb.Extended(scan::Right);  // flips it off
    e.kb.Type(27);
  };
  EditIemsiRecord(e.fields, e.wm, r);
  EXPECT_EQ(shown, Golden("iemsi_editor.txt"));
  EXPECT_EQ(r.MenuName.str(), "B~ox");
  // The hot key is the character after the tilde with its case kept: "B~ox" gives 'o'.
  EXPECT_EQ(r.HotKey, 'o');
  EXPECT_TRUE(r.QuietMode.get());
  EXPECT_FALSE(r.HotKeys.get());
  EXPECT_EQ(r.UserName.str(), "Joe Caller");
  EXPECT_EQ(e.fp.video.At(20, 5).ch, ' ');  // the window is closed again
}

TEST(EditIemsiRecord, HotKeyStaysWithoutTilde) {
  struct Case {
    const char* typed;
    // The sample starts with 'D', so 'D' here means the key was left alone. "Ends~" has nothing
    // after its tilde, and in "~Xy~Z" the first tilde decides.
    std::uint8_t hotKey;
  } cases[] = {{"Plain", 'D'}, {"Ends~", 'D'}, {"~Xy~Z", 'X'}};
  for (const Case& c : cases) {
    Editor e;
    IemsiRecord r = Sample();
    e.idle.onIdle = [&] {
      e.kb.Type('\r');
      e.kb.Type(c.typed);
      e.kb.Type('\r');
      e.kb.Type(27);
    };
    EditIemsiRecord(e.fields, e.wm, r);
    EXPECT_EQ(r.MenuName.str(), c.typed);
    EXPECT_EQ(r.HotKey, c.hotKey) << c.typed;
  }
}

}  // namespace
}  // namespace quillon
