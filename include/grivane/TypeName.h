#ifndef GRIVANE_TYPENAME_H
#define GRIVANE_TYPENAME_H

#include <string>

#include <grivane/CoreExport.h>

namespace grv {

// Readable name of a type from its mangled run-time name; the mangled name itself when it does
// not demangle.
GRIVANE_CORE_EXPORT std::string demangleTypeName(const char* mangledName);

}  // namespace grv

#endif
