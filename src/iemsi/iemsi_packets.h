// The IEMSI packets: the caller's EMSI_ICI built from an IEMSI record and the phonebook
// entry, the board's EMSI_ISI taken apart into IemsiRemoteInfo, their CRC-32, and the
// fixed EMSI lines the program sends.
//
// Field values go into the ICI exactly as they stand: nothing is escaped, so a brace in a
// value ends up raw in the packet. The ISI is split on "}{" without regard to escapes, as
// boards of the time expected; its length and CRC are checked by IsiPacketValid before
// anything of it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_image.h"
#include "config/config_record.h"
#include "serial/phonebook_entry.h"

namespace quillon {

// The board's information from its last ISI (450 bytes).
struct IemsiRemoteInfo {
  PString<80> ID;
  PString<80> Name;
  PString<80> Location;
  PString<80> Operator;
  PString<20> LocalTime;
  PString<80> Notice;
  PString<2> Wait;
  PString<20> Capabilities;
};
static_assert(sizeof(IemsiRemoteInfo) == 450);

// Complete lines with their CRC-16 (XMODEM: polynomial 1021h, start 0) of the text between
// "**" and the digits.
inline constexpr std::string_view kEmsiAck = "**EMSI_ACKA490\r";
inline constexpr std::string_view kEmsiTch = "**EMSI_TCH3C60\r";
// Sent back for an ISI whose length or CRC is wrong, so the board sends it again.
inline constexpr std::string_view kEmsiNak = "**EMSI_NAKEEC3\r";

// "* Unknown *" for the board's names and "No IEMSI connection was made." as the notice.
void ResetRemoteInfo(IemsiRemoteInfo& info);

// CRC-32 with the reflected polynomial EDB88320h, register started at FFFFFFFFh and not
// complemented at the end: "abc" gives CADBBE3D.
std::uint32_t IemsiCrc32(std::string_view text);

// The whole packet, "**EMSI_ICI" ... CRC and carriage return, at most 255 characters.
// terminal: the TerminalType announced; lines and columns: the screen's size.
std::string BuildIciPacket(const IemsiRecord& record, const PhonebookEntry& entry,
                           std::uint8_t terminal, int lines, int columns);

// The number that hexadecimal digits in either case stand for (a packet's length and CRC,
// as boards write them); false when s is empty or a character is not a digit.
bool ParseHex(std::string_view s, std::uint32_t& value);

// text: what follows "**EMSI_ISI", up to and including the carriage return. True when it
// is four hex digits of length, that many data bytes, the eight hex digits of the CRC of
// "EMSI_ISI" + length + data, and the carriage return (ParseHex reads the digits).
bool IsiPacketValid(std::string_view text);
// Fills info from text (what follows "**EMSI_ISI"); missing fields stay empty.
void ParseIsiPacket(std::string_view text, IemsiRemoteInfo& info);

}  // namespace quillon
