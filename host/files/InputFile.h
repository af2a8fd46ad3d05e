#ifndef GRIVANE_HOST_INPUTFILE_H
#define GRIVANE_HOST_INPUTFILE_H

#include <string>

namespace grvhost {

// Reads a whole file; false with a message naming the file and the system's reason.
bool readWholeFile(const std::string& path, std::string& contents, std::string& error);

}  // namespace grvhost

#endif
