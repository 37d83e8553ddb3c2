/*
 * Builds the login packet the caller sends and checks and takes apart the ISI line the board
 * answers with. Both directions share one frame: a packet name, four hex digits of length,
 * brace-delimited data, eight hex digits of CRC and a carriage return. IsiPacketValid has to
 * accept a line before ParseIsiPacket sees it, since the parser checks nothing itself. No state is
 * kept between calls.
 */
#include "iemsi/iemsi_packets.h"

#include <array>

#include "screen/utils.h"

namespace quillon {

namespace {

constexpr std::size_t kMaxPacket = 255;

// Entry i is the CRC register after eight shifts of byte i, low bit first. For 128 the single bit
// reaches the bottom after seven shifts, so the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Appends s, cut so the string stays within 255 characters.
void Append(std::string& d, std::string_view s) {
  if (d.size() < kMaxPacket) d.append(s.substr(0, kMaxPacket - d.size()));
}

// Filled from the right with leading zeros kept, because the CRC field has a fixed width: 0x12
// gives "00000012".
std::string Hex8(std::uint32_t v) {
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kHexDigits[v & 15];
  return s;
}

// DD-MM-YYYY as YYYYMMDD; whatever the field holds is taken by position, blanks at the end
// dropped, so an empty date (or the date field's blank template) gives nothing.
std::string BirthField(const std::string& date) {
  // The guard matters because substr throws when its start lies beyond the end of a short date.
  auto part = [&](std::size_t from, std::size_t n) {
    return from < date.size() ? date.substr(from, n) : std::string();
  };
  std::string b = (part(6, 4) + part(3, 2) + part(0, 2)).substr(0, 8);
  TrimRight(b);
  return b;
}

std::string_view TerminalField(std::uint8_t terminal) {
  switch (terminal) {
    case 3:
    case 4:
      return "ANSI,";
    case 5:
      return "AVT0,";
    case 6:
      return "VT100,";
    case 7:
      return "VT52,";
    default:  // Debug, TTY and External
      return "TTY,";
  }
}

}  // namespace

void ResetRemoteInfo(IemsiRemoteInfo& info) {
  info = IemsiRemoteInfo{};
  info.ID = "* Unknown *";
  info.Name = "* Unknown *";
  info.Location = "* Unknown *";
  info.Operator = "* Unknown *";
  info.Notice = "No IEMSI connection was made.";
}

// The register is returned without the final inversion of the common CRC-32; a library routine
// that inverts would not match.
std::uint32_t IemsiCrc32(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) crc = (crc >> 8) ^ kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF];
  return crc;
}

std::string BuildIciPacket(const IemsiRecord& record, const PhonebookEntry& entry,
                           std::uint8_t terminal, int lines, int columns) {
  std::string d;
  const std::string texts[] = {record.UserName.str(),   record.Alias.str(),
                               record.Location.str(),   record.DataPhone.str(),
                               record.VoicePhone.str(), entry.Password.str()};
  for (const std::string& t : texts) {
    Append(d, "{");
    Append(d, t);
    Append(d, "}");
  }
  Append(d, "{");
  Append(d, BirthField(record.BirthDate.str()));
  Append(d, "}{");

  // Terminal 6 with 25 lines and 80 columns gives "{VT100,24,80,0}".
  Append(d, TerminalField(terminal));
  Append(d, IntToStr(lines - 1));
  Append(d, ",");
  Append(d, IntToStr(columns));
  Append(d, ",0}{}");
  Append(d, "{CHT,TAB,ASCII8}{");

  const struct {
    const Bool8& flag;
    const char* word;
  } requests[] = {{record.ReadNews, "NEWS,"},      {record.NewMailScan, "MAIL,"},
                  {record.NewFilesScan, "FILE,"},  {record.HotKeys, "HOT,"},
                  {record.ScreenClearing, "CLR,"}, {record.QuietMode, "HUSH,"},
                  {record.MorePrompt, "MORE,"},    {record.FullScreenEditor, "FSED,"}};
  bool any = false;
  for (const auto& r : requests) {
    if (!r.flag.get()) continue;
    Append(d, r.word);
    any = true;
  }
  // Drops the comma after the last word: news and hot keys give "{NEWS,HOT}", no request at all
  // gives "{}".
  if (any && !d.empty() && d.back() == ',') d.pop_back();
  Append(d, "}{Vantorix Quillon,2.0\xE2,}{}");

  // The length counts the data alone, so 200 bytes give 00C8. The CRC below covers name, length
  // and data, but not the leading "**".
  std::string p = "EMSI_ICI" + Hex4(static_cast<std::uint16_t>(d.size()));
  Append(p, d);
  std::string packet = "**";
  Append(packet, p);
  Append(packet, Hex8(IemsiCrc32(p)));
  Append(packet, "\r");
  return packet;
}

// An empty string fails. Eight digits fill the result; more would push the high ones out.
bool ParseHex(std::string_view s, std::uint32_t& value) {
  value = 0;
  for (char c : s) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return !s.empty();
}

bool IsiPacketValid(std::string_view text) {
  if (text.size() < 4 + 8 + 1 || text.back() != '\r') return false;
  std::uint32_t n = 0, crc = 0;
  // The size must match before the CRC is cut out, or a false length could put substr past the
  // end. A length of 0010 requires 29 bytes in all.
  if (!ParseHex(text.substr(0, 4), n) || text.size() != 4 + n + 8 + 1) return false;
  if (!ParseHex(text.substr(4 + n, 8), crc)) return false;
  // The trigger match has already consumed the packet name, yet the CRC includes it, so it is put
  // back in front.
  std::string covered = "EMSI_ISI";
  covered.append(text.substr(0, 4 + n));
  return IemsiCrc32(covered) == crc;
}

void ParseIsiPacket(std::string_view text, IemsiRemoteInfo& info) {
  std::string s;
  s.reserve(text.size());
  // "}{" between fields becomes the separator "^"; every other brace goes.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pair is consumed together: "{ab}{cd}" becomes "ab^cd".
    if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '{') {
      s.push_back('^');
      ++i;
    } else if (text[i] != '{' && text[i] != '}') {
      s.push_back(text[i]);
    }
  }
  s.erase(0, 4);  // the length field

  info = IemsiRemoteInfo{};
  // Without a separator the whole rest is the field and s becomes empty, so fields the board left
  // out at the end come back empty.
  auto next = [&s] {
    const std::size_t sep = s.find('^');
    std::string field = s.substr(0, sep);
    s.erase(0, sep == std::string::npos ? s.size() : sep + 1);
    return field;
  };
  info.ID = next();
  info.Name = next();
  info.Location = next();
  info.Operator = next();
  info.LocalTime = next();
  info.Notice = next();
  info.Wait = next();
  info.Capabilities = next();
}

}  // namespace quillon
