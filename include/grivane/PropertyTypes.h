#ifndef GRIVANE_PROPERTYTYPES_H
#define GRIVANE_PROPERTYTYPES_H

#include <string>

#include <grivane/Color.h>
#include <grivane/CoreExport.h>

namespace grv {

// Value traits of the colour properties.
struct GRIVANE_CORE_EXPORT ColorType {
  typedef Color RealType;
  static RealType defaultValue() { return Color(0, 0, 0, 255); }
  static std::string toString(const RealType& value);
  static bool fromString(RealType& value, const std::string& text);
};

// Value traits of the double properties.
struct GRIVANE_CORE_EXPORT DoubleType {
  typedef double RealType;
  static RealType defaultValue() { return 0.0; }
  // Shortest text that reads back as the same double; "nan", "inf" and "-inf" for the others.
  static std::string toString(const RealType& value);
  static bool fromString(RealType& value, const std::string& text);
};

}  // namespace grv

#endif
