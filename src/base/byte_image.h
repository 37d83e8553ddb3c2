// Field types for records stored in files: fixed-size byte arrays, little-endian,
// so a struct made of them is the file's byte image with no serialisation code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quillon {

// Length byte followed by N character bytes (CP437).
template <std::size_t N>
struct PString {
  static_assert(N <= 255);
  std::uint8_t len = 0;
  std::uint8_t text[N] = {};

  static constexpr std::size_t kCapacity = N;

  // The stored text; a length byte larger than N (a damaged file) is read as N.
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(text), len > N ? N : len);
  }
  // Stores s cut to N characters; the bytes behind the text are left as they are.
  void set(std::string_view s) {
    len = static_cast<std::uint8_t>(s.size() > N ? N : s.size());
    std::memcpy(text, s.data(), len);
  }
  PString& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  bool empty() const { return len == 0; }
};

struct LE16 {
  std::uint8_t b[2] = {};
  std::uint16_t get() const { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
  void set(std::uint16_t v) {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
  }
  LE16& operator=(std::uint16_t v) {
    set(v);
    return *this;
  }
};

struct LE32 {
  std::uint8_t b[4] = {};
  std::uint32_t get() const {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  std::int32_t getSigned() const { return static_cast<std::int32_t>(get()); }
  void set(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  LE32& operator=(std::uint32_t v) {
    set(v);
    return *this;
  }
};

// One byte, 0 false; any other value reads as true, true is written as 1.
struct Bool8 {
  std::uint8_t b = 0;
  bool get() const { return b != 0; }
  void set(bool v) { b = v ? 1 : 0; }
  Bool8& operator=(bool v) {
    set(v);
    return *this;
  }
  explicit operator bool() const { return b != 0; }
};

static_assert(sizeof(PString<40>) == 41);
static_assert(sizeof(LE16) == 2 && sizeof(LE32) == 4 && sizeof(Bool8) == 1);

}  // namespace quillon
