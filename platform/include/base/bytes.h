// Little-endian byte codecs for every stored format. Readers and writers of file
// structures use these helpers with named offsets; no struct is ever copied to or
// from a file. Callers check bounds before reading (see spanFits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace base {

using Bytes = std::span<std::byte>;
using ConstBytes = std::span<const std::byte>;

// True when [offset, offset + size) lies inside a buffer of `length` bytes (no overflow).
constexpr bool spanFits(size_t length, size_t offset, size_t size) {
  return offset <= length && size <= length - offset;
}

inline uint8_t getU8(ConstBytes b, size_t at) {
  return static_cast<uint8_t>(b[at]);
}
inline uint16_t getU16(ConstBytes b, size_t at) {
  return static_cast<uint16_t>(getU8(b, at) | (getU8(b, at + 1) << 8));
}
inline uint32_t getU32(ConstBytes b, size_t at) {
  return static_cast<uint32_t>(getU16(b, at)) | (static_cast<uint32_t>(getU16(b, at + 2)) << 16);
}
inline int16_t getI16(ConstBytes b, size_t at) {
  return static_cast<int16_t>(getU16(b, at));
}
inline int32_t getI32(ConstBytes b, size_t at) {
  return static_cast<int32_t>(getU32(b, at));
}
inline double getF64(ConstBytes b, size_t at) {
  uint64_t bits = static_cast<uint64_t>(getU32(b, at)) | (static_cast<uint64_t>(getU32(b, at + 4)) << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void putU8(Bytes b, size_t at, uint8_t v) {
  b[at] = static_cast<std::byte>(v);
}
inline void putU16(Bytes b, size_t at, uint16_t v) {
  putU8(b, at, static_cast<uint8_t>(v));
  putU8(b, at + 1, static_cast<uint8_t>(v >> 8));
}
inline void putU32(Bytes b, size_t at, uint32_t v) {
  putU16(b, at, static_cast<uint16_t>(v));
  putU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void putI16(Bytes b, size_t at, int16_t v) {
  putU16(b, at, static_cast<uint16_t>(v));
}
inline void putI32(Bytes b, size_t at, int32_t v) {
  putU32(b, at, static_cast<uint32_t>(v));
}
inline void putF64(Bytes b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putU32(b, at, static_cast<uint32_t>(bits));
  putU32(b, at + 4, static_cast<uint32_t>(bits >> 32));
}

// Views of raw buffers, for callers that hold char or uint8_t arrays.
inline Bytes asBytes(void* data, size_t size) {
  return {static_cast<std::byte*>(data), size};
}
inline ConstBytes asBytes(const void* data, size_t size) {
  return {static_cast<const std::byte*>(data), size};
}

}  // namespace base
