/*
 * Builds columns value by value, encodes them in base64 and compares the text with known bytes.
 * The literal vectors in the first test cover the encoder and the int8 helper; the byte-order and
 * clamping tests then use that same helper to build their expected text from raw bytes. Two static
 * choices are checked at their limits as well: which integer type holds a range, and whether a
 * double survives as a float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "html/PackedColumn.h"

using grvhost::PackedColumn;

namespace {

std::string base64Of(const PackedColumn& column) {
  std::string text;
  column.appendBase64(text, 0, column.byteCount());
  return text;
}

// One int8 value per byte, so the column's bytes are exactly the string's. The cast keeps each
// value within -128 to 127: \xff goes in as -1, also where plain char is unsigned.
PackedColumn bytesColumn(const std::string& bytes) {
  PackedColumn column(PackedColumn::Type::int8, bytes.size());
  for (const char byte : bytes) column.addInteger(static_cast<signed char>(byte));
  return column;
}

}  // namespace

// The test vectors of RFC 4648: every length of the last group, padding included.
TEST(PackedColumn, WritesBase64AsTheStandardDoes) {
  // The last case gives its length because a literal would end at the zero byte. Its bits ff fe 00
  // split into 63, 63, 56, 0, which are the characters //4A.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(base64Of(bytesColumn(bytes)), expected) << bytes;
}

// The page's writer encodes a long column a piece at a time: the pieces, each a multiple of three
// bytes but the last, read as the whole.
TEST(PackedColumn, PiecesOfThreeBytesJoinIntoTheWhole) {
  const PackedColumn column = bytesColumn("a column cut into pieces");
  std::string pieces;
  // The text has 24 bytes, so four pieces of six fit exactly and from + 6 never passes the end. A
  // step that is no multiple of three would leave padding in the middle.
  for (std::size_t from = 0; from < column.byteCount(); from += 6)
    column.appendBase64(pieces, from, from + 6);
  EXPECT_EQ(pieces, base64Of(column));
}

TEST(PackedColumn, ValuesAreLittleEndianInTheirTypesOwnForm) {
  PackedColumn integers(PackedColumn::Type::int16, 2);
  integers.addInteger(-1);
  // 258 is 0x0102, stored as 02 01.
  integers.addInteger(258);
  EXPECT_EQ(base64Of(integers), base64Of(bytesColumn(std::string("\xff\xff\x02\x01", 4))));
  PackedColumn floats(PackedColumn::Type::float32, 2);
  floats.addNumber(1.0);  // 0x3f800000
  floats.addNumber(NAN);
  // Eight characters cover six bytes: all of 1.0 and the two low bytes of the NaN. Its upper bytes
  // are not compared.
  EXPECT_EQ(base64Of(floats).substr(0, 8),
            base64Of(bytesColumn(std::string("\x00\x00\x80\x3f\x00\x00", 6))));
  PackedColumn doubles(PackedColumn::Type::float64, 1);
  doubles.addNumber(-2.0);  // 0xc000000000000000
  EXPECT_EQ(base64Of(doubles), base64Of(bytesColumn(std::string("\0\0\0\0\0\0\0\xc0", 8))));
}

TEST(PackedColumn, TheNarrowestTypeHoldsEveryValue) {
  struct Case {
    std::int64_t lowest, highest;
    PackedColumn::Type type;
  };
  // Each range sits at or just past a limit: 127 fits int8, 128 does not. uint32 is expected where
  // the highest passes 2147483647 and the lowest is not negative.
  const std::vector<Case> cases = {
      {-1, 127, PackedColumn::Type::int8},         {-129, 0, PackedColumn::Type::int16},
      {-1, 128, PackedColumn::Type::int16},        {0, 32768, PackedColumn::Type::int32},
      {-1, 2147483647, PackedColumn::Type::int32}, {0, 2147483648, PackedColumn::Type::uint32},
      {0, 4294967295, PackedColumn::Type::uint32},
  };
  for (const Case& each : cases)
    EXPECT_EQ(PackedColumn::integerType(each.lowest, each.highest), each.type)
        << each.lowest << ".." << each.highest;
  // A float has 24 significant bits, so 16777216 (2 to the 24th) is exact and 16777217 is not. NaN
  // counts as exact.
  for (const double held : {0.0, -3.0, 0.5, 16777216.0, double{NAN}})
    EXPECT_TRUE(PackedColumn::exactInFloat(held)) << held;
  for (const double rounded : {0.1, 16777217.0, 1e300})
    EXPECT_FALSE(PackedColumn::exactInFloat(rounded)) << rounded;
}

// A number beyond float's range is the largest float, never an infinity the page would refuse.
TEST(PackedColumn, Float32ClampsToItsRange) {
  PackedColumn clamped(PackedColumn::Type::float32, 2);
  clamped.addNumber(1e300);
  clamped.addNumber(-1e300);
  // The largest float is 0x7f7fffff, so ff ff 7f 7f; the sign bit turns the last byte into ff.
  EXPECT_EQ(base64Of(clamped),
            base64Of(bytesColumn(std::string("\xff\xff\x7f\x7f\xff\xff\x7f\xff", 8))));
}
