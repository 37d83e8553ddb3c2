/*
 * Keeps the text assigned to each named key in definitions_, which runs parallel to kKeyNames: the
 * index that KeyIndex finds for a name is the slot of its text. A load sets currentFile_,
 * ReadKeyFile builds the path from it and sends each line through ProcessLine, which fills a slot
 * or handles a "%" directive. A base load empties the table first and lays its INCL file over the
 * result, so the later file wins key by key. Both lookups walk the table in index order.
 */
#include "keys/key_table.h"

#include <algorithm>

#include "base/command_table.h"
#include "platform/file_read.h"
#include "screen/utils.h"

namespace quillon {

// The longest names have six letters, which is what SplitWord cuts to. INKEY and OUTKEY share scan
// code 0, but ProcessLine never fills their slots, so a lookup of scan code 0 gives an empty text.
const std::array<KeyName, kKeyCount> kKeyNames = {{
    {"F1", 59},     {"F2", 60},    {"F3", 61},     {"F4", 62},      {"F5", 63},     {"F6", 64},
    {"F7", 65},     {"F8", 66},    {"F9", 67},     {"F10", 68},     {"AF1", 104},   {"AF2", 105},
    {"AF3", 106},   {"AF4", 107},  {"AF5", 108},   {"AF6", 109},    {"AF7", 110},   {"AF8", 111},
    {"AF9", 112},   {"AF10", 113}, {"CF1", 94},    {"CF2", 95},     {"CF3", 96},    {"CF4", 97},
    {"CF5", 98},    {"CF6", 99},   {"CF7", 100},   {"CF8", 101},    {"CF9", 102},   {"CF10", 103},
    {"SF1", 84},    {"SF2", 85},   {"SF3", 86},    {"SF4", 87},     {"SF5", 88},    {"SF6", 89},
    {"SF7", 90},    {"SF8", 91},   {"SF9", 92},    {"SF10", 93},    {"ALTQ", 16},   {"ALTW", 17},
    {"ALTE", 18},   {"ALTR", 19},  {"ALTT", 20},   {"ALTY", 21},    {"ALTU", 22},   {"ALTI", 23},
    {"ALTO", 24},   {"ALTP", 25},  {"ALTA", 30},   {"ALTS", 31},    {"ALTD", 32},   {"ALTF", 33},
    {"ALTG", 34},   {"ALTH", 35},  {"ALTJ", 36},   {"ALTK", 37},    {"ALTL", 38},   {"ALTZ", 44},
    {"ALTX", 45},   {"ALTC", 46},  {"ALTV", 47},   {"ALTB", 48},    {"ALTN", 49},   {"ALTM", 50},
    {"ALT1", 120},  {"ALT2", 121}, {"ALT3", 122},  {"ALT4", 123},   {"ALT5", 124},  {"ALT6", 125},
    {"ALT7", 126},  {"ALT8", 127}, {"ALT9", 128},  {"ALT0", 129},   {"ALT-", 130},  {"ALT=", 131},
    {"HOME", 71},   {"PGUP", 73},  {"PGDN", 81},   {"END", 79},     {"LEFT", 75},   {"RIGHT", 77},
    {"UP", 72},     {"DOWN", 80},  {"INS", 82},    {"DEL", 83},     {"CHOME", 119}, {"CPGUP", 132},
    {"CPGDN", 118}, {"CEND", 117}, {"CLEFT", 115}, {"CRIGHT", 116}, {"STAB", 15},   {"CPRTSC", 114},
    {"INKEY", 0},   {"OUTKEY", 0},
}};

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxName = 6;
constexpr std::size_t kMaxDefinition = 200;
constexpr std::size_t kMaxFileName = 8;
// A key file holds at most 98 definitions of 200 characters and its comments; what lies
// beyond 256 KiB is not read.
constexpr std::size_t kMaxKeyFile = 256 * 1024;
constexpr std::size_t kMaxPending = 255;
// The positions of INKEY and OUTKEY in kKeyNames; they must follow if entries are added or moved
// before them.
constexpr int kInKey = 96, kOutKey = 97;

void TrimBlanksLeft(std::string& s) {
  const std::size_t start = s.find_first_not_of(' ');
  s.erase(0, start == std::string::npos ? s.size() : start);
}

// Takes the first word of s, upper case and cut to six characters; s keeps the rest
// without its leading blanks, cut before a "(*" comment.
std::string SplitWord(std::string& s) {
  const std::size_t blank = s.find(' ');
  // Without a blank the whole line is the word, and the erase below then empties s.
  std::string word = s.substr(0, blank);
  s.erase(0, blank == std::string::npos ? s.size() : blank + 1);
  UpperCase(word);
  if (word.size() > kMaxName) word.resize(kMaxName);
  TrimBlanksLeft(s);
  // Searched only after the first word is gone: "F1 ATZ (* dial *)" gives F1 and "ATZ", while "F1
  // (* none *)" leaves an empty text.
  const std::size_t comment = s.find("(*");
  if (comment != std::string::npos) {
    s.resize(comment);
    TrimRight(s);
  }
  return word;
}

int KeyIndex(const std::string& name) {
  for (int i = 0; i < kKeyCount; ++i)
    if (name == kKeyNames[i].name) return i;
  return -1;
}

// The lines of a DOS text file: CR LF, LF or CR end a line, Ctrl-Z ends the file; each
// line is cut to 255 characters.
template <typename Fn>
void ForEachLine(const std::string& text, Fn&& fn) {
  std::size_t i = 0;
  const std::size_t end = std::min(text.find('\x1A'), text.size());
  while (i < end) {
    std::size_t eol = text.find_first_of("\r\n", i);
    // The next line break may lie beyond the Ctrl-Z, so the line must stop at end.
    if (eol == std::string::npos || eol > end) eol = end;
    // Only the copy is cut; i still moves to the real line end, so the tail of an overlong line is
    // not taken for a new one.
    fn(text.substr(i, std::min(eol - i, kMaxLine)));
    i = eol;
    if (i < end && text[i] == '\r') ++i;
    if (i < end && text[i] == '\n') ++i;
  }
}

}  // namespace

// pendingCommands is left as it is, so codes not yet run survive.
void KeyTable::KeyTableInit(std::string directory) {
  for (std::string& d : definitions_) d.clear();
  error_ = 0;
  directory_ = std::move(directory);
  currentFile_.clear();
}

void KeyTable::FreeKeyDefinitions() {
  for (std::string& d : definitions_) d.clear();
  // Both loaders skip a name equal to currentFile_; if it stayed set, loading the same file again
  // would leave the table empty.
  currentFile_.clear();
}

void KeyTable::LoadBaseKeyFile(std::string_view name) {
  name = name.substr(0, std::min(name.size(), kMaxFileName));
  // After an INCL, currentFile_ names the included file. A base "QUILLON" that includes "MYKEYS"
  // is therefore read again when "QUILLON" is asked for once more.
  if (name == currentFile_) return;
  FreeKeyDefinitions();
  currentFile_ = name;
  std::string include;
  if (!ReadKeyFile(true, include)) return;
  if (include.empty()) return;
  // ReadKeyFile adds ".KEY" itself, so "EXTRA.KEY", cut to "EXTRA.KE" by ProcessLine, must become
  // "EXTRA" here.
  const std::size_t dot = include.find('.');
  if (dot != std::string::npos) include.resize(dot);
  // A file that includes itself stops here, since its name equals currentFile_. INCL lines in the
  // extra file are ignored, so includes go one level deep.
  LoadExtraKeyFile(include);
}

void KeyTable::LoadExtraKeyFile(std::string_view name) {
  name = name.substr(0, std::min(name.size(), kMaxFileName));
  if (name == currentFile_) return;
  currentFile_ = name;
  std::string unused;
  ReadKeyFile(false, unused);
}

bool KeyTable::ReadKeyFile(bool base, std::string& include) {
  const FileRead file =
      ReadRegularFile(dos_.ResolveCase(directory_ + currentFile_ + ".KEY"), kMaxKeyFile);
  if (!file.ok) {
    error_ = -1;
    return false;
  }
  ForEachLine(file.data, [&](std::string line) { ProcessLine(std::move(line), base, include); });
  return true;
}

void KeyTable::AddPendingCommand(int code) {
  // The list is a string of 255 characters: a code that no longer fits whole is dropped.
  const std::string entry = IntToStr(code) + " ";
  // With 252 characters held, a two-digit code and its blank still fit; a three-digit code does
  // not.
  if (pendingCommands.size() + entry.size() <= kMaxPending) pendingCommands += entry;
}

void KeyTable::ProcessLine(std::string line, bool base, std::string& include) {
  TrimBlanksLeft(line);
  if (line.empty() || line[0] == ';') return;
  if (line[0] == '%') {
    line.erase(0, 1);
    const std::string name = SplitWord(line);
    UpperCase(line);
    // Whatever lacks "OFF" switches on, an empty argument included.
    const bool off = line.find("OFF") != std::string::npos;
    if (name == "SWAPBS") {
      AddPendingCommand(off ? cmd::DelAsBackspaceOff : cmd::DelAsBackspaceOn);
    } else if (name == "STRIP8") {
      AddPendingCommand(off ? cmd::StripBit8Off : cmd::StripBit8On);
    } else if (name == "INCL" && base) {
      // Only noted here and loaded once the base file is read to its end; of several INCL lines
      // the last counts.
      include = line.substr(0, std::min(line.size(), kMaxFileName));
    }
    return;
  }
  // SplitWord also removes the name from line, so what is left is the definition.
  const int key = KeyIndex(SplitWord(line));
  if (key < 0 || key == kInKey || key == kOutKey) return;
  if (line.size() > kMaxDefinition) line.resize(kMaxDefinition);
  definitions_[key] = std::move(line);  // an empty text leaves the key undefined
}

std::string KeyTable::KeyDefinitionFor(std::uint8_t scan) const {
  for (int i = 0; i < kKeyCount; ++i)
    if (kKeyNames[i].scan == scan) return definitions_[i];
  return {};
}

std::string KeyTable::KeyNameWithDefinition(std::string_view text) const {
  // Undefined keys are passed over, so an empty text finds no key instead of the first free one.
  for (int i = 0; i < kKeyCount; ++i)
    if (!definitions_[i].empty() && definitions_[i] == text) return kKeyNames[i].name;
  return {};
}

}  // namespace quillon
