/*
 * Loads, edits, searches and saves one in-memory phonebook image that has the exact layout of its
 * file. LoadPhonebook fills the image, unlocking sets a flag, and PhonebookScreen then runs a key
 * loop that hands each key to a method working on the entry at the cursor. The cursor is shared:
 * the list, the dial queue and the last-called stamp act on whichever entry it points to. Edits go
 * straight into the image and the changed flag decides whether SavePhonebook writes. Addresses too
 * long for an entry go to the alias file at once, apart from that save.
 */
#include "serial/phonebook.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "emulation/terminal_menu.h"
#include "platform/file_read.h"
#include "platform/replace_file.h"
#include "screen/field.h"
#include "screen/menu.h"
#include "screen/pick_file.h"
#include "screen/utils.h"

namespace quillon {

namespace {

constexpr int kColourSet = 1;
constexpr std::uint8_t kTagMark = 0xFE;
constexpr int kLastEntry = kPhonebookEntries - 1;
// Matches the 20 characters a stored password holds, so an answer typed to the limit still fits.
constexpr std::size_t kSecretLength = 20;

// Pads as well as cuts: with n = 5, "abc" becomes "abc" and two blanks, "abcdefg" becomes "abcde".
// The list columns rely on this fixed width.
std::string Cut(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Pads but does not cut: text already n or longer comes back whole.
std::string RightAligned(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// Stores a secret with the bytes behind it zeroed, so no tail of an older, longer one
// stays in the file.
template <std::size_t N>
void SetSecret(PString<N>& field, const std::string& s) {
  field = PString<N>{};
  field = s;
}

}  // namespace

// The length byte comes from the file, so it is limited to the field's capacity before memcmp uses
// it: a stored 200 counts as 20 and the compare stays inside text. The bytes must match exactly,
// so an answer not yet in upper case fails against an upper-case password.
bool PhonebookPasswordMatches(const PhonebookHeader& header, const std::string& answer) {
  const PString<20>& stored = header.Password;
  const std::size_t len = std::min<std::size_t>(stored.len, stored.kCapacity);
  return answer.size() == len && std::memcmp(stored.text, answer.data(), len) == 0;
}

// What is not set here stays zero: no name, number, password or key file, and character set CP437.
// Without a name the entry still counts as unused.
PhonebookEntry NewEntry(const ConfigRecord& config) {
  PhonebookEntry e{};
  e.Speed = config.Speed.get();
  e.Terminal = config.Terminal;
  e.Is8N1 = config.Is8N1.get();
  e.Prefix = 1;
  e.IemsiNumber = 1;
  return e;
}

// The image is zeroed as a whole before the entries are filled, which also clears the header's
// lock. LoadPhonebook depends on that when it works out unlocked for a missing file.
void FillNewPhonebook(PhonebookImage& image, const ConfigRecord& config) {
  PhonebookEntry fresh = NewEntry(config);
  fresh.Terminal = terminal::AnsiBbs;
  fresh.Is8N1 = true;
  image = PhonebookImage{};
  for (PhonebookEntry& e : image.entries) e = fresh;
}

PhonebookEntry DemoBoardEntry(const ConfigRecord& config) {
  PhonebookEntry e = NewEntry(config);
  e.Terminal = terminal::AnsiBbs;
  e.Is8N1 = true;  // the board's art and files need all eight bits
  e.Name = "Quillon demo board";
  e.Number = "demo";
  e.Comment = "Comes with Quillon: art, IEMSI, files, chat, music";
  return e;
}

// The name "Joe's BBS" gives "bbs-joesbbs", or "bbs-joesbbs-2" when that is taken. At most 16
// letters and digits follow the four characters of "bbs-", so the key fits the number field. A
// name without letters or digits gives plain "bbs-".
std::string NewAliasKey(const std::string& name, const AliasTable& aliases) {
  std::string slug;
  // The casts to unsigned char are needed because isalnum and tolower are undefined for negative
  // values, which bytes above 127 become where char is signed.
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      slug.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  const std::string base = "bbs-" + slug.substr(0, kNumberMax - 4);
  for (int n = 1;; ++n) {
    // The base gives way to the suffix, never the reverse: a 20-character base keeps 18 characters
    // before "-2" and 17 before "-10".
    const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
    const std::string key = base.substr(0, kNumberMax - suffix.size()) + suffix;
    if (aliases.Lookup(key).empty()) return key;
  }
}

// Unused entries borrow a one-byte name of 255 during the sort, which puts them behind ordinary
// names, and lose it again at the end.
void SortEntries(PhonebookEntry (&entries)[kPhonebookEntries]) {
  static const std::string kLast(1, '\xFF');
  for (PhonebookEntry& e : entries)
    if (!e.Used()) e.Name = kLast;
  // Byte order (std::string compares as unsigned char): "Z" before "a", 255 last. Equal
  // names never change places.
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    // One pass carries a large name all the way down but moves a small one up a single place. C,
    // A, B becomes A, C, B and then A, B, C within the first pass; the second finds nothing to
    // exchange and ends the loop. The strict comparison matters: exchanging equal names would keep
    // the loop running for ever.
    for (int i = 1; i < kPhonebookEntries; ++i) {
      if (entries[i].Name.str() < entries[i - 1].Name.str()) {
        std::swap(entries[i], entries[i - 1]);
        exchanged = true;
      }
    }
  }
  for (PhonebookEntry& e : entries)
    if (e.Name.str() == kLast) e.Name = PString<20>{};
}

void Phonebook::LoadPhonebook(const std::string& name) {
  const Dos& dos = wm_.platform().dos;
  changed = false;
  cursor = top = 0;
  fileName = dos.ResolveCase(name);
  // Zeroed first because the copy below may cover only part of it: a file of 178 bytes fills the
  // header and entry 0 (22 + 156) and the other entries stay unused.
  image = PhonebookImage{};
  const FileRead file = ReadRegularFile(fileName, sizeof image);
  if (!file.ok) {
    FillNewPhonebook(image, config_.rec());
    unlocked = !image.header.Locked.get();
    return;
  }
  // Relies on the read returning no more than the sizeof image passed to it as the limit.
  std::memcpy(&image, file.data.data(), file.data.size());
  ClearTags();
  // Must be reset before the prompt: UnlockPhonebook leaves the flag alone when its window can't
  // open, and the value from an earlier phonebook would then still count.
  unlocked = false;
  UnlockPhonebook();
}

bool Phonebook::SavePhonebook() {
  if (!changed) return true;
  const Dos& dos = wm_.platform().dos;
  // A read-only file is made writable first, as the user's own save would.
  if (dos.Exists(fileName)) dos.SetAttr(fileName, dosattr::Archive);
  saveError.clear();
  // The full image is written, so a file that was shorter when loaded grows to its full size.
  return ReplaceFile(fileName, &image, sizeof image, saveError);
}

// Writing through a volatile pointer keeps the compiler from dropping the stores as useless when
// the image is not read again. Save before calling this: with changed still set, a later
// SavePhonebook would write the zeros to the file.
void Phonebook::WipeImage() {
  volatile std::uint8_t* p = reinterpret_cast<std::uint8_t*>(&image);
  for (std::size_t i = 0; i < sizeof image; ++i) p[i] = 0;
}

// Leaves changed alone: tags are cleared on loading anyway, so there is nothing worth saving.
void Phonebook::ClearTags() {
  for (PhonebookEntry& e : image.entries) e.Tagged = false;
}

// Both setting and checking a password come through here, so the upper-case step makes them agree:
// one set as "abc" is also opened by "ABC". The caller owns the answer and has to wipe it.
bool Phonebook::AskSecret(int x, int y, const char* label, std::string& answer) {
  FieldEditor fe(wm_);
  fe.MaskInput = true;
  // Enter moves the focus on to the (absent) second field; Esc leaves it where it is.
  DialogState d{.FieldCount = 2};
  answer.clear();
  fe.FieldEdit(x, y, d, label, static_cast<int>(kSecretLength), kSecretLength, answer);
  UpperCase(answer);
  return d.Current != 0;
}

// Gives one attempt per call. A wrong answer leaves the image loaded but unlocked false, and
// PhonebookScreen asks again the next time it opens.
bool Phonebook::UnlockPhonebook() {
  if (!image.header.Locked.get()) {
    unlocked = true;
    return true;
  }
  Window w;
  if (wm_.OpenWindow(25, 9, 34, 1, "(DialDir password)", kColourSet, w)) {
    std::string answer;
    AskSecret(2, 1, "Password : ", answer);
    unlocked = PhonebookPasswordMatches(image.header, answer);
    WipeText(answer);
    wm_.CloseWindow(w);
  }
  if (!unlocked) ErrorBox(wm_, "   Wrong password entered!   ");
  return unlocked;
}

void Phonebook::SetPhonebookPassword() {
  Window w;
  if (!wm_.OpenWindow(24, 11, 32, 1, "(Give password)", kColourSet, w)) return;
  std::string first, check;
  // Esc in either prompt leaves the password as it was (an empty answer removes it).
  bool given = AskSecret(2, 1, "Password: ", first);
  if (given) given = AskSecret(2, 1, "Check   : ", check);
  wm_.CloseWindow(w);
  if (given && first != check) {
    ErrorBox(wm_, "Sorry, passwords don't match.");
  } else if (given) {
    // Reached only when both answers are equal. Two empty ones store an empty password and clear
    // the lock in the next line.
    SetSecret(image.header.Password, first);
    image.header.Locked = !first.empty();
    unlocked = true;
    changed = true;
  }
  // Esc and a mismatch come past here too, so the typed texts are wiped on those paths as well.
  WipeText(first);
  WipeText(check);
}

// With the cursor at 250 and entries 3 and 250 tagged, the search runs through 255, wraps to 0 and
// stops at 3; the next call returns to 250. Coming back to the start ends the loop, so the caller
// can't tell from the result alone that nothing was tagged. UntagQueued works on the cursor set
// here, so call it before the cursor moves again.
void Phonebook::NextQueuedEntry(PhonebookEntry& entry) {
  const int start = cursor;
  int i = start;
  do {
    i = (i + 1) % kPhonebookEntries;
  } while (i != start && !(image.entries[i].Tagged.get() && image.entries[i].Used()));
  cursor = static_cast<std::uint16_t>(i);
  entry = image.entries[cursor];
}

// Goes by the cursor, which must still be on the entry that was called. The first six characters
// of the date text are the "dd-Mon" part.
void Phonebook::StampLastCalled() {
  image.entries[cursor].LastCalled = DateTextMonth(wm_.platform().clock).substr(0, 6);
  changed = true;
}

// ---- The list ---------------------------------------------------------------------------

int Phonebook::ListRows() const { return wm_.platform().video.Rows() - 6; }

// Numbers count from 1 and the table from 0, so 3 reads iemsi[2]. The range check is needed
// because an entry can hold 0 or a number that means no IEMSI; both give an empty name.
std::string Phonebook::IemsiName(int number) const {
  if (number < 1 || number > kIemsiSlots) return {};
  return StripTilde(config_.block.iemsi[number - 1].MenuName.str());
}

// Row 1 holds the column titles, so the entry at top is on row 2: with top 40, entry 42 is on row
// 4. An index outside the visible part draws nothing.
void Phonebook::DrawLine(const Window& w, int index) {
  const int row = index - top + 2;
  if (row < 2 || row > ListRows() + 1) return;
  const PhonebookEntry& e = image.entries[index];
  std::string line;
  if (e.Used()) {
    // The tag mark takes the place of a blank, so tagging doesn't shift the columns.
    line = e.Tagged.get() ? std::string(1, static_cast<char>(kTagMark)) : " ";
    line += IntToStr(index, 3) + " " + Cut(e.Name.str(), 20) + " " + Cut(ShownNumber(e), 20) + " " +
            IntToStr(e.Speed.getSigned(), 5) + " " + RightAligned(e.LastCalled.str(), 6) + " " +
            IemsiName(e.IemsiNumber.get());
  } else {
    line = " " + IntToStr(index, 3);
  }
  const ColourSet& cs = wm_.Colours(kColourSet);
  const std::uint8_t attr = index == cursor ? cs.promptAttr : cs.lineAttr;
  // Filling the line to the inner width wipes longer text left from the previous draw and lets the
  // cursor bar span the window.
  wm_.WriteAt(1, row, Cut(line, static_cast<std::size_t>(w.InnerWidth())), attr);
}

void Phonebook::ShowComment(const Window& w) {
  const PhonebookEntry& e = image.entries[cursor];
  wm_.WindowStatus(" Comment: " + (e.Used() ? e.Comment.str() : std::string()), w);
}

void Phonebook::DrawList(const Window& w) {
  const ColourSet& cs = wm_.Colours(kColourSet);
  // The titles must line up with the widths in DrawLine. Counted from 0, the name starts at 5, the
  // number at 26, the speed at 47, the last call at 53 and the IEMSI record at 60; change both
  // together.
  const std::string header =
      " NR  Remote name          Phonenumber          Speed Last   IEMSIrecord";
  wm_.WriteAt(1, 1, Cut(header, static_cast<std::size_t>(w.InnerWidth())), cs.frameAttr);
  for (int i = top; i < top + ListRows() && i < kPhonebookEntries; ++i) DrawLine(w, i);
  ShowComment(w);
}

// Scrolls just far enough to keep the cursor visible. With 19 rows, top 0 and the cursor at 18, a
// step of 1 gives cursor 19 and top 1. A step of 0 only brings the view back to the cursor. The
// sum is made in int, so going up from 0 gives -1 and is clamped, not wrapped.
void Phonebook::MoveCursor(int step) {
  const int next = std::clamp(cursor + step, 0, kLastEntry);
  cursor = static_cast<std::uint16_t>(next);
  if (cursor < top) top = cursor;
  if (cursor >= top + ListRows()) top = static_cast<std::uint16_t>(cursor - ListRows() + 1);
}

void Phonebook::Help() {
  Window w;
  if (!wm_.OpenWindow(5, 10, 70, 11, "(Dial help)", kColourSet, w)) return;
  TextConsole& con = wm_.platform().console;
  con.WriteLn();
  for (const char* line :
       {" [E]      Edit current entry", " [ENTER]  Dial", " [ESC]    Return to terminal",
        " [SPACE]  Tag Number for diallist", " [ALT-R]  Remove current entry",
        " [ALT-S]  Sort list", " [ALT-C]  Clear all tags", " [ALT-P]  Lock dialing dir",
        " [F]      Find a name or number"})
    con.WriteLn(line);
  wm_.PromptAnyKey(w);
  wm_.CloseWindow(w);
}

void Phonebook::RemoveEntry() {
  if (!AskYesNo(wm_, "Sure to remove?", false)) return;
  PhonebookEntry& e = image.entries[cursor];
  // The slot is emptied in place and the other entries keep their numbers. The defaults below last
  // until the entry is next edited, when EditEntry replaces them because the name is empty.
  e = PhonebookEntry{};
  e.IemsiNumber = 1;
  e.Prefix = 1;
  e.Speed = config_.rec().Speed.get();
  e.Is8N1 = true;
  e.Terminal = terminal::Debug;
  changed = true;
}

bool Phonebook::PhonebookScreen(PhonebookEntry& entry) {
  if (!unlocked && !UnlockPhonebook()) return false;
  Platform& p = wm_.platform();
  const int rows = p.video.Rows();
  // Every way out after this has to turn the cursor on again, including the one where the window
  // can't open.
  wm_.setup().CursorHide();
  Window w;
  if (!wm_.OpenWindow(1, 1, p.video.Cols() - 2, rows - 2, "(Phonebook)", kColourSet, w)) {
    wm_.setup().CursorNormal();
    return false;
  }
  // Read afresh on each opening, before the first draw, because ShownNumber, Find and SetNumber
  // all work from this table.
  aliases_ = AliasTable(ReadAliasFile(keysDir_));
  // The screen may have changed its height since the list was last shown.
  top = static_cast<std::uint16_t>(std::min<int>(top, kPhonebookEntries - ListRows()));
  MoveCursor(0);
  DrawList(w);
  const int page = (rows - 7) / 2;
  bool chosen = false;
  for (bool done = false; !done;) {
    const Key k = ReadKeyEx(p);
    // Taken again for each key, since the previous one may have moved the cursor.
    PhonebookEntry& e = image.entries[cursor];
    if (!k.extended) {
      switch (k.code) {
        case key::Esc:
          done = true;
          break;
        case ' ':
          // An unused entry shows no tag and has nothing to dial.
          if (e.Used()) e.Tagged = !e.Tagged.get();
          break;
        case 'F':
        case 'f':
          Find();
          break;
        case key::Enter:
          // The number decides, not the name. Without one there is nothing to dial, so Enter opens
          // the editor instead.
          if (!e.Number.empty()) {
            entry = e;
            chosen = done = true;
            break;
          }
          [[fallthrough]];
        case 'E':
        case 'e':
          EditEntry(cursor);
          // EditEntry doesn't set this itself, so another caller has to. It is set even when the
          // editor was left without a change.
          changed = true;
          break;
        default:
          break;
      }
    } else {
      switch (k.code) {
        case scan::Up:
          MoveCursor(-1);
          break;
        case scan::Down:
          MoveCursor(1);
          break;
        case scan::PgUp:
          MoveCursor(-page);
          break;
        case scan::PgDn:
          MoveCursor(page);
          break;
        case scan::Home:
          cursor = top = 0;
          break;
        case scan::End:
          cursor = kLastEntry;
          // The same as 256 - ListRows(): with 25 rows top becomes 237 and the list shows 237 to
          // 255.
          top = static_cast<std::uint16_t>(262 - rows);
          break;
        case scan::F1:
          Help();
          break;
        case scan::AltR:
          RemoveEntry();
          break;
        case scan::AltS:
          SortPhonebook();
          break;
        case scan::AltC:
          ClearTags();
          break;
        case scan::AltP:
          SetPhonebookPassword();
          break;
        default:
          break;
      }
    }
    if (!done) DrawList(w);
  }
  wm_.CloseWindow(w);
  wm_.setup().CursorNormal();
  return chosen;
}

// An alias whose address would fit the number field is shown by its own name; only a longer
// address is shown in its place. A number that is no alias comes back as it is.
std::string Phonebook::ShownNumber(const PhonebookEntry& e) const {
  const std::string address = aliases_.Lookup(e.Number.str());
  return address.size() > kNumberMax ? address : e.Number.str();
}

void Phonebook::Find() {
  Window w;
  if (!wm_.OpenWindow(20, 11, 40, 1, "(Find)", kColourSet, w)) return;
  FieldEditor fe(wm_);
  DialogState d{.FieldCount = 2};
  std::string text;
  fe.FieldEdit(2, 1, d, "Find: ", 30, 30, text);
  wm_.CloseWindow(w);
  if (d.Current == 0 || text.empty()) return;  // Esc, or nothing to look for
  UpperCase(text);
  // Starts behind the cursor and reaches the cursor's own entry last, at step 256, so repeating a
  // search goes on to the next match.
  for (int step = 1; step <= kPhonebookEntries; ++step) {
    const int i = (cursor + step) % kPhonebookEntries;
    const PhonebookEntry& e = image.entries[i];
    if (!e.Used()) continue;
    // The line breaks keep a match from running from the end of one part into the start of the
    // next. The shown number is included so that an address behind an alias can be found too.
    std::string where = e.Name.str() + '\n' + e.Number.str() + '\n' + ShownNumber(e);
    UpperCase(where);
    if (where.find(text) != std::string::npos) {
      cursor = static_cast<std::uint16_t>(i);
      MoveCursor(0);
      return;
    }
  }
  ErrorBox(wm_, "No entry has that in its name or number.");
}

void Phonebook::SetNumber(PhonebookEntry& e, const std::string& number) {
  // Only the entry changes here. If it held an alias before, that alias stays in the file.
  if (number.size() <= kNumberMax) {
    e.Number = PString<20>{};
    e.Number = number;
    return;
  }
  // A longer address goes into the alias file under a short name that fits.
  DialTarget target;
  // From here on a refusal or failure returns before e.Number is touched, so the entry keeps its
  // old number. A blank is refused because blanks separate the name from the address in the alias
  // line.
  if (number.find(' ') != std::string::npos || !ParseDialTarget(number, target)) {
    ErrorBox(wm_, "Only an address can be longer than 20 characters.");
    return;
  }
  const Dos& dos = wm_.platform().dos;
  const std::string key = NewAliasKey(e.Name.str(), aliases_);
  std::string text = ReadAliasFile(keysDir_);
  if (text.size() >= kAliasFileLimit) {  // read only in part: writing it would lose the rest
    ErrorBox(wm_, "The alias file " + std::string(kAliasFileName) + " is full.");
    return;
  }
  // Without this, a file whose last line has no line end would run together with the new alias.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += key + "  " + number + "\n";
  std::string error;
  if (!ReplaceFile(dos.ResolveCase(keysDir_ + kAliasFileName), text.data(), text.size(), error)) {
    ErrorBox(wm_, "Couldn't write the alias file " + std::string(kAliasFileName) + ".");
    return;
  }
  // Added only after the write succeeded. The table in memory then shows the address at once and
  // keeps NewAliasKey from giving the same name twice.
  aliases_.Add(key, number);
  e.Number = PString<20>{};
  e.Number = key;
}

// ---- The entry editor -------------------------------------------------------------------

void Phonebook::EditEntry(int index) {
  // A reference into the image: accepted fields take effect at once, and Esc leaves the editor
  // without undoing them.
  PhonebookEntry& e = image.entries[index];
  if (!e.Used()) e = NewEntry(config_.rec());
  Window w;
  if (!wm_.OpenWindow(5, 4, 70, 13, "(Dial entry)", kColourSet, w)) return;
  const ConfigRecord& rec = config_.rec();
  FieldEditor fe(wm_);
  // Must match the cases 0 to 10 below; Current reaching 11 means the last field has been passed.
  DialogState d{.FieldCount = 11};
  constexpr int x = 2;

  // A text field: the value is taken over when the line editor accepted it.
  auto text = [&](int row, const char* label, auto& field, int width, bool masked) {
    std::string value = field.str();
    fe.MaskInput = masked;
    if (fe.FieldSelect(x, row, d, label, value, width)) {
      // The width is what shows, the capacity what may be typed: the comment shows 50 columns but
      // takes up to 60 characters.
      fe.FieldEdit(x, row, d, label, width, static_cast<int>(field.kCapacity), value);
      if (masked)
        SetSecret(field, value);
      else
        field = value;
    }
    // The editor object is shared by the fields, so the mask would otherwise carry over to the
    // next one.
    fe.MaskInput = false;
    if (masked) WipeText(value);
  };
  // A field edited with a pick list: chosen() runs on Enter, then the focus moves on.
  auto pick = [&](int row, const char* label, const std::string& shown, auto chosen) {
    if (!fe.FieldSelect(x, row, d, label, shown, 20)) return;
    // An early return inside chosen() leaves only that function, so the focus still moves on.
    chosen();
    d.Current = (d.Current + 1) % d.FieldCount;
  };
  auto prefixText = [&] {
    // The prefix may be 0 or out of range, as in an entry that was never filled, so it is checked
    // before it indexes the table.
    return e.Prefix >= 1 && e.Prefix <= 3 ? rec.Predial[e.Prefix - 1].str() : "";
  };
  auto iemsiText = [&] {
    const int n = e.IemsiNumber.get();
    return n >= 1 && n < kNoIemsi ? IemsiName(n) : std::string("Not used");
  };
  auto terminalText = [&] {
    const std::uint8_t t = e.Terminal;
    return std::string(t >= terminal::Debug && t <= terminal::External ? TerminalInfo(t).name : "");
  };

  while (!d.Leave) {
    switch (d.Current) {
      case 0:
        text(2, "Name          : ", e.Name, 20, false);
        break;
      case 1: {
        const std::string shown = ShownNumber(e);
        std::string value = shown;
        if (fe.FieldSelect(x, 3, d, "Phone         : ", value, 20)) {
          fe.FieldEdit(x, 3, d, "Phone         : ", 20, kAddressMax, value);
          // An address left as it was must not go through SetNumber, which would write a second
          // alias for it.
          if (value != shown) SetNumber(e, value);
          fe.FieldShow(x, 3, false, "Phone         : ", ShownNumber(e), 20);
        }
        break;
      }
      case 2:
        pick(4, "DialingPrefix : ", prefixText(), [&] {
          PopupMenu menu;
          MenuInit(50, 5, true, 0, nullptr, kColourSet, menu);
          MenuAdd("Pre-dial", 0, 0, menukind::Title, nullptr, menu);
          MenuAdd("No~1:  " + rec.Predial[0].str(), '1', 1, menukind::Command, nullptr, menu);
          MenuAdd("No~2:  " + rec.Predial[1].str(), '2', 2, menukind::Command, nullptr, menu);
          MenuAdd("No~3: " + rec.Predial[2].str(), '3', 3, menukind::Command, nullptr, menu);
          MenuFinish(menu);
          std::string typeAhead;
          const std::uint16_t chosen = MenuRun(wm_, 1, 1, typeAhead, menu);
          // Leaving the menu without one of its three choices keeps the old prefix.
          if (chosen >= 1 && chosen <= 3) e.Prefix = static_cast<std::uint8_t>(chosen);
          fe.FieldShow(x, 4, false, "DialingPrefix : ", prefixText(), 20);
        });
        break;
      case 3:
        pick(5, "Speed         : ", IntToStr(e.Speed.getSigned()), [&] {
          e.Speed = static_cast<std::uint32_t>(modem_.ChooseSpeed(e.Speed.getSigned(), 50, 5));
          fe.FieldShow(x, 5, false, "Speed         : ", IntToStr(e.Speed.getSigned()), 20);
        });
        break;
      case 4: {
        bool is8N1 = e.Is8N1.get();
        fe.ToggleField(x, 6, d, "Linesettings  : ", is8N1, "8N1", "7E1");
        e.Is8N1 = is8N1;
        break;
      }
      case 5:
        text(7, "Password      : ", e.Password, 20, true);
        break;
      case 6:
        pick(8, "IEMSI record  : ", iemsiText(), [&] {
          // This is the menu bar's own menu, borrowed and moved; the new position stays in it
          // afterwards.
          PopupMenu& menu = menus_.iemsi;
          menu.X = 50;
          menu.Y = 6;
          std::string typeAhead;
          const std::uint16_t chosen = MenuRun(wm_, 1, 1, typeAhead, menu);
          // kNoIemsi is accepted as a choice too and is then shown as "Not used".
          if (chosen >= 1 && chosen <= kNoIemsi) e.IemsiNumber = chosen;
          fe.FieldShow(x, 8, false, "IEMSI record  : ", iemsiText(), 20);
        });
        break;
      case 7:
        pick(9, "Terminaltype  : ", terminalText(), [&] {
          TerminalMenu& tm = emu_.terminalMenu();
          tm.Mark(e.Terminal);
          tm.menu().X = 50;
          tm.menu().Y = 5;
          std::string typeAhead;
          const std::uint16_t chosen = MenuRun(wm_, 1, 1, typeAhead, tm.menu());
          // Menu results are the terminal type plus kTerminalMenuBase, so subtracting the base
          // gives the type back. A result outside that span leaves the entry alone.
          if (chosen > kTerminalMenuBase && chosen <= kTerminalMenuBase + terminal::External)
            e.Terminal = static_cast<std::uint8_t>(chosen - kTerminalMenuBase);
          fe.FieldShow(x, 9, false, "Terminaltype  : ", terminalText(), 20);
        });
        break;
      case 8:
        pick(10, "Keyboard def. : ", e.KeyFile.str(), [&] {
          std::string name = PickFile(wm_, 50, 5, keysDir_ + "*.KEY", e.KeyFile.str() + ".KEY");
          if (name.empty()) return;
          // "ANSI.KEY" becomes "ANSI"; a name without a dot stays whole, as find then returns
          // npos.
          name = name.substr(0, name.find('.'));
          // A cut name would name another file, or none, when the call loads it.
          if (name.size() > PString<8>::kCapacity) {
            ErrorBox(wm_, "A key file name may have at most 8 characters before the dot.");
            return;
          }
          e.KeyFile = PString<8>{};
          e.KeyFile = name;
          fe.FieldShow(x, 10, false, "Keyboard def. : ", e.KeyFile.str(), 20);
        });
        break;
      case 9:
        text(11, "Comments      : ", e.Comment, 50, false);
        break;
      case 10: {
        bool utf8 = e.Utf8();
        fe.ToggleField(x, 12, d, "Charset       : ", utf8, "UTF-8", "CP437");
        // Any value other than UTF-8 counts as CP437 and is stored as such once the focus has been
        // here.
        e.Charset = utf8 ? charset::Utf8 : charset::Cp437;
        break;
      }
      default:
        break;
    }
    // Past the last field the editor starts over at the name instead of closing, and the hint
    // about Esc appears.
    if (d.Current == d.FieldCount) {
      d.FirstPass = false;
      d.Current = 0;
      wm_.WindowStatus(" Press [ESC] to leave..", w);
    }
  }
  wm_.CloseWindow(w);
}

}  // namespace quillon
