#ifndef GRIVANE_ERROR_H
#define GRIVANE_ERROR_H

#include <ostream>

#include <grivane/CoreExport.h>

namespace grv {

// The framework's stream for error lines: standard error unless redirected.
GRIVANE_CORE_EXPORT std::ostream& error();
// Redirects error() to `stream` (not owned); null restores standard error.
GRIVANE_CORE_EXPORT void setErrorStream(std::ostream* stream);

}  // namespace grv

#endif
