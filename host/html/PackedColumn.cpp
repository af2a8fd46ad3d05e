/*
 * Packs numbers into little-endian bytes of one width and writes them out as base64. A caller
 * picks a type, adds integers through addInteger or floating values through addNumber, and both
 * append to the same byte string through addBits. appendBase64 then reads ranges of that string
 * without changing it.
 */
#include "html/PackedColumn.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace grvhost {

namespace {

std::size_t sizeOf(PackedColumn::Type type) {
  switch (type) {
    case PackedColumn::Type::int8:
      return 1;
    case PackedColumn::Type::int16:
      return 2;
    case PackedColumn::Type::int32:
    case PackedColumn::Type::uint32:
    case PackedColumn::Type::float32:
      return 4;
    case PackedColumn::Type::float64:
      break;
  }
  return 8;
}

}  // namespace

// Tries the types from narrow to wide, so the first that fits wins: 0 to 200 fails int8, whose top
// is 127, and gives int16.
PackedColumn::Type PackedColumn::integerType(std::int64_t lowest, std::int64_t highest) {
  if (lowest >= INT8_MIN && highest <= INT8_MAX) return Type::int8;
  if (lowest >= INT16_MIN && highest <= INT16_MAX) return Type::int16;
  if (lowest >= INT32_MIN && highest <= INT32_MAX) return Type::int32;
  return Type::uint32;
}

// A round trip through float shows whether digits are lost: 0.5 comes back equal, 0.1 does not.
// NaN needs its own test because it never equals itself.
bool PackedColumn::exactInFloat(double value) {
  return std::isnan(value) || static_cast<double>(static_cast<float>(value)) == value;
}

PackedColumn::PackedColumn(Type type, std::size_t count) : type_(type) {
  bytes.reserve(count * sizeOf(type));
}

const char* PackedColumn::typeName() const {
  switch (type_) {
    case Type::int8:
      return "int8";
    case Type::int16:
      return "int16";
    case Type::int32:
      return "int32";
    case Type::uint32:
      return "uint32";
    case Type::float32:
      return "float32";
    case Type::float64:
      break;
  }
  return "float64";
}

// Shifting takes the low byte first whatever the host's byte order: 258 in two bytes is stored as
// 2, then 1.
void PackedColumn::addBits(std::uint64_t bits, std::size_t size) {
  for (std::size_t byte = 0; byte < size; ++byte)
    bytes += static_cast<char>((bits >> (8 * byte)) & 0xff);
}

void PackedColumn::addInteger(std::int64_t value) {
  // Two's complement of the low bytes is each signed type's own form.
  addBits(static_cast<std::uint64_t>(value), sizeOf(type_));
}

void PackedColumn::addNumber(double value) {
  if (type_ == Type::float32) {
    // The clamp comes before the cast because converting a double outside float's range is
    // undefined; an infinity thus becomes FLT_MAX with its sign. NaN is kept apart, having no
    // order to clamp by.
    const float narrowed =
        std::isnan(value)
            ? std::numeric_limits<float>::quiet_NaN()
            : static_cast<float>(std::clamp(value, double{-FLT_MAX}, double{FLT_MAX}));
    std::uint32_t bits = 0;
    std::memcpy(&bits, &narrowed, sizeof bits);
    addBits(bits, 4);
    return;
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  addBits(bits, 8);
}

// Ranges whose length is a multiple of three end without padding, so their texts join into one
// valid base64 string. `to` may overshoot the column, but `from` must not.
void PackedColumn::appendBase64(std::string& text, std::size_t from, std::size_t to) const {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  to = std::min(to, bytes.size());
  text.reserve(text.size() + (to - from + 2) / 3 * 4);
  const auto at = [&](std::size_t index) {
    // Without the unsigned step, a byte above 127 could be sign-extended and spoil its neighbours
    // in the group.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index]));
  };
  std::size_t index = from;
  for (; index + 3 <= to; index += 3) {
    // Bytes 1, 2, 3 make 0x010203, whose six-bit parts 0, 16, 8, 3 give "AQID".
    const std::uint32_t group = (at(index) << 16) | (at(index + 1) << 8) | at(index + 2);
    for (int shift = 18; shift >= 0; shift -= 6) text += digits[(group >> shift) & 0x3f];
  }
  if (index == to) return;
  // One or two bytes left: their digits, then "=" for each byte missing.
  const std::size_t left = to - index;
  const std::uint32_t group = (at(index) << 16) | (left == 2 ? at(index + 1) << 8 : 0);
  text += digits[(group >> 18) & 0x3f];
  text += digits[(group >> 12) & 0x3f];
  text += left == 2 ? digits[(group >> 6) & 0x3f] : '=';
  text += '=';
}

}  // namespace grvhost
