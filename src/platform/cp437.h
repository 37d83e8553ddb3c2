// Code page 437 and Unicode. Text inside the program is CP437; only the host display and
// keyboard (and the few places that print to the host) convert.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The character the PC shows for a byte: 01 is a smiling face, 7F a house, FF a
// no-break space. 00 maps to U+0000 here; the display shows it as a blank.
char32_t Cp437ToUnicode(std::uint8_t b);

// The CP437 byte for a Unicode character, or -1 when the code page has no such glyph.
// ASCII (controls included) maps to itself; the control-range glyphs (U+263A and so on)
// map to their bytes 01-1F and 7F; a few look-alikes (Greek beta, micro sign, ohm sign,
// n-ary sum) map to the glyph the PC used for them.
int UnicodeToCp437(char32_t c);

// Appends c encoded as UTF-8 (invalid code points as U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

// Decodes the UTF-8 character at the start of s: its length in bytes (c set), 0 when s
// holds only the beginning of one, -1 when the first byte begins no valid character
// (overlong forms, surrogates and values above U+10FFFF are invalid).
int DecodeUtf8(std::string_view s, char32_t& c);

// Text conversion for output to the host: bytes 00-1F and 7F stay control characters
// (so line ends survive), everything else becomes its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

// Host text to CP437: characters without a glyph and malformed sequences become
// `replacement` (0: dropped).
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');

}  // namespace quillon
