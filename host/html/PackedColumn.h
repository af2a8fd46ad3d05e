#ifndef GRIVANE_HOST_PACKEDCOLUMN_H
#define GRIVANE_HOST_PACKEDCOLUMN_H

#include <cstdint>
#include <string>
#include <string_view>

namespace grvhost {

// A numeric array as a large page carries it: the little-endian bytes of its values, all of one
// type, which the page decodes from base64 in one call instead of parsing a number at a time.
class PackedColumn {
 public:
  enum class Type { int8, int16, int32, uint32, float32, float64 };

  // The narrowest type that holds every whole number from `lowest` to `highest`; uint32 past
  // int32's range, for values up to 2^32 - 1.
  static Type integerType(std::int64_t lowest, std::int64_t highest);
  // Whether float32 holds `value` exactly; NaN counts as held.
  static bool exactInFloat(double value);

  PackedColumn(Type type, std::size_t count);

  Type type() const { return type_; }
  // The type as the page names it.
  const char* typeName() const;

  void addInteger(std::int64_t value);
  // Rounded to the nearest float for float32, whose range it is first clamped to.
  void addNumber(double value);

  // The values' bytes, as base64, appended to `text` for bytes [from, to) of the column; `from`
  // a multiple of three unless it is the end.
  void appendBase64(std::string& text, std::size_t from, std::size_t to) const;
  std::size_t byteCount() const { return bytes.size(); }

 private:
  void addBits(std::uint64_t bits, std::size_t size);

  Type type_;
  std::string bytes;
};

}  // namespace grvhost

#endif
