#ifndef GRIVANE_HOST_NUMBERTEXT_H
#define GRIVANE_HOST_NUMBERTEXT_H

#include <string_view>

namespace grvhost {

// Reads a number as files write them, in the C locale's form whatever the process locale:
// digits, '.', exponent, "nan", "inf", blanks around. A number too large for a double reads as
// an infinity of its sign and one too small as zero of its sign, so `1e400` is a number; the
// text it came from is what a writer gives back while the value is unchanged.
bool readNumberText(std::string_view text, double& value);

}  // namespace grvhost

#endif
