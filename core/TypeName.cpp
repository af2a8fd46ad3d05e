/*
 * Makes mangled type names readable, handing back the input unchanged when demangling fails.
 */
#include <grivane/TypeName.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace grv {

std::string demangleTypeName(const char* mangledName) {
  int status = 0;
  // The demangler allocates with malloc, so free must release it.
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangledName);
}

}  // namespace grv
