// Little-endian fields in byte buffers: the board's files are decoded and encoded with
// these, never by laying a structure over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace taltu::le {

inline std::uint16_t ReadU16(const std::uint8_t* p) {
  // The bytes are promoted to int before the shift, so nothing is lost: 34 12 reads as 0x1234.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::int16_t ReadI16(const std::uint8_t* p) {
  // The same 16 bits taken as two's complement: FF FF reads as -1.
  return static_cast<std::int16_t>(ReadU16(p));
}

inline std::uint32_t ReadU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned first: as an int, a top byte of 0x80 or more shifted by 24
  // would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t ReadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(ReadU32(p));
}

inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void WriteI16(std::uint8_t* p, std::int16_t v) {
  WriteU16(p, static_cast<std::uint16_t>(v));
}

inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void WriteI32(std::uint8_t* p, std::int32_t v) {
  // The unsigned conversion wraps modulo 2^32: -2 is stored as FE FF FF FF, which ReadI32 turns
  // back into -2.
  WriteU32(p, static_cast<std::uint32_t>(v));
}

}  // namespace taltu::le
