#ifndef GRIVANE_HOST_UTF8TEXT_H
#define GRIVANE_HOST_UTF8TEXT_H

#include <cstddef>
#include <string_view>

namespace grvhost {

// The offset of the first byte that is not part of well-formed UTF-8 text of characters XML
// allows (no C0 control character but tab, line feed and carriage return), or npos when all
// of `text` is.
std::size_t invalidTextOffset(std::string_view text);

}  // namespace grvhost

#endif
