#include <grivane/MutableContainer.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include <grivane/Error.h>

namespace grv {

void reportUnexpectedContainerState(const std::string& signature) {
  error() << signature << "unexpected state value (serious bug)" << std::endl;
}

std::string demangleTypeName(const char* mangledName) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(
      abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(mangledName);
}

template class MutableContainer<Color>;
template class MutableContainer<double>;

}  // namespace grv
