// One phonebook entry as it is stored in "Quillon.DIR" (156 bytes), and the file's image:
// a 22-byte header with the phonebook password and 256 entries. The program keeps one
// current entry (the one dialled last; all zero before the first dial and for a call typed
// at the modem); the IEMSI login, the key macros and the transfers read it through the
// program object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "base/byte_image.h"
#include "platform/utf8_line.h"

namespace quillon {

struct PhonebookEntry {
  Bool8 Tagged;               // in the dial queue; cleared for every entry on loading
  PString<20> Name;           // empty: the entry is unused
  PString<20> Number;         // sent as it is, after the dialling prefix
  LE32 Speed;                 // signed, bit/s
  Bool8 Is8N1;                // false: 7E1
  PString<20> Password;       // the password for that system
  std::uint8_t Prefix = 0;    // 1..3: Predial 1, 2 or 3
  LE16 IemsiNumber;           // 1..15: that IEMSI record; 16 or more: no IEMSI
  std::uint8_t Terminal = 0;  // TerminalType 1..8
  PString<11> LastCalled;     // "dd-Mon"
  // The call's character set: charset::Utf8 (1); 0, as older files hold it, or any other
  // value: CP437. This byte was reserved and always 0.
  std::uint8_t Charset = 0;
  PString<8> KeyFile;  // without extension; empty: none
  PString<60> Comment;

  bool Used() const { return !Name.empty(); }
  // The External terminal type (8) or higher: the line goes to the external terminal.
  bool External() const { return Terminal >= 8; }
  bool Utf8() const { return Charset == charset::Utf8; }
};

inline constexpr int kPhonebookEntries = 256;
// The most characters a number holds; a longer address is dialled through an alias.
inline constexpr std::size_t kNumberMax = decltype(PhonebookEntry::Number)::kCapacity;

struct PhonebookHeader {
  Bool8 Locked;          // a password is set
  PString<20> Password;  // upper case
};

struct PhonebookImage {
  PhonebookHeader header;
  PhonebookEntry entries[kPhonebookEntries];
};

inline constexpr std::size_t kPhonebookFileSize = 39958;

static_assert(sizeof(PhonebookEntry) == 156);
static_assert(sizeof(PhonebookHeader) == 22);
static_assert(sizeof(PhonebookImage) == kPhonebookFileSize);
static_assert(std::is_trivially_copyable_v<PhonebookImage> &&
              std::is_standard_layout_v<PhonebookImage>);
static_assert(offsetof(PhonebookEntry, Name) == 1);
static_assert(offsetof(PhonebookEntry, Number) == 22);
static_assert(offsetof(PhonebookEntry, Speed) == 43);
static_assert(offsetof(PhonebookEntry, Is8N1) == 47);
static_assert(offsetof(PhonebookEntry, Password) == 48);
static_assert(offsetof(PhonebookEntry, Prefix) == 69);
static_assert(offsetof(PhonebookEntry, IemsiNumber) == 70);
static_assert(offsetof(PhonebookEntry, Terminal) == 72);
static_assert(offsetof(PhonebookEntry, LastCalled) == 73);
static_assert(offsetof(PhonebookEntry, Charset) == 85);
static_assert(offsetof(PhonebookEntry, KeyFile) == 86);
static_assert(offsetof(PhonebookEntry, Comment) == 95);
static_assert(offsetof(PhonebookHeader, Password) == 1);
static_assert(offsetof(PhonebookImage, entries) == 22);

}  // namespace quillon
