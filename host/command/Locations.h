#ifndef GRIVANE_HOST_LOCATIONS_H
#define GRIVANE_HOST_LOCATIONS_H

#include <string>

namespace grvhost {

// Where the command finds what ships with it, relative to its own executable: the build tree
// lays these out as the install does, so the same places hold in both, and nothing outside the
// command's own tree is ever searched. Empty when the executable's location cannot be read.
std::string defaultPluginDirectory();
std::string bundledExample();

}  // namespace grvhost

#endif
