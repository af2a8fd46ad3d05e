/*
 * Compiles the containers of colours and doubles, and reports an unexpected state without
 * throwing.
 */
#include <grivane/MutableContainer.h>

#include <ostream>

#include <grivane/Error.h>

namespace grv {

void reportUnexpectedContainerState(const std::string& signature) {
  error() << signature << "unexpected state value (serious bug)" << std::endl;
}

template class MutableContainer<Color>;
template class MutableContainer<double>;

}  // namespace grv
