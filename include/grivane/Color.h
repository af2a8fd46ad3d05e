#ifndef GRIVANE_COLOR_H
#define GRIVANE_COLOR_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <grivane/CoreExport.h>

namespace grv {

// Fixed-size vector of SIZE components of TYPE. OTYPE is the type used for arithmetic on the
// components and DTYPE the type of a component difference; the colour keeps both for its kind.
template <typename TYPE, std::size_t SIZE, typename OTYPE = double, typename DTYPE = TYPE>
class Vector : public std::array<TYPE, SIZE> {
 public:
  constexpr Vector() : std::array<TYPE, SIZE>{} {}
  bool operator==(const Vector& other) const {
    for (std::size_t i = 0; i < SIZE; ++i)
      if ((*this)[i] != other[i]) return false;
    return true;
  }
  bool operator!=(const Vector& other) const { return !(*this == other); }
};

// Four unsigned bytes: red, green, blue, alpha. Equal when all four bytes are equal.
class GRIVANE_CORE_EXPORT Color : public Vector<unsigned char, 4, double, unsigned char> {
 public:
  constexpr Color() : Color(0, 0, 0, 255) {}
  constexpr Color(unsigned char red, unsigned char green, unsigned char blue,
                  unsigned char alpha = 255) {
    (*this)[0] = red;
    (*this)[1] = green;
    (*this)[2] = blue;
    (*this)[3] = alpha;
  }
  // The four bytes compared at once.
  bool operator==(const Color& other) const {
    std::uint32_t mine;
    std::uint32_t theirs;
    std::memcpy(&mine, data(), sizeof mine);
    std::memcpy(&theirs, other.data(), sizeof theirs);
    return mine == theirs;
  }
  bool operator!=(const Color& other) const { return !(*this == other); }

  unsigned char getR() const { return (*this)[0]; }
  unsigned char getG() const { return (*this)[1]; }
  unsigned char getB() const { return (*this)[2]; }
  unsigned char getA() const { return (*this)[3]; }

  // "#rrggbbaa", lower case.
  std::string toHex() const;
  // Accepts "#rrggbb" (opaque) and "#rrggbbaa"; false leaves `color` unchanged. The bytes are
  // taken as written, with no wider channel in between, so there is nothing to round (see
  // QColorToColor for colours that come from Qt).
  static bool fromHex(const std::string& text, Color& color);
};

}  // namespace grv

#endif
