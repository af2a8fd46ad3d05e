/*
 * Chooses a format from the part of a path after its last dot and hands the file to the matching
 * reader. Only the name is looked at, not the content, so a graph file with a foreign extension is
 * refused without being opened. The picture and page formats that formatOfPath also knows end in
 * readGraphFile's error branch.
 */
#include "FileFormat.h"

#include <algorithm>
#include <cctype>

#include "graphml/GraphMLReader.h"
#include "graphviz/DotReader.h"

namespace grvhost {

FileFormat formatOfPath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: in "runs.v2/graph" the dot is at 4 and the
  // slash at 7, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return FileFormat::Unknown;
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "graphml") return FileFormat::GraphML;
  if (extension == "dot" || extension == "gv") return FileFormat::Dot;
  if (extension == "svg") return FileFormat::Svg;
  if (extension == "png") return FileFormat::Png;
  if (extension == "html" || extension == "htm") return FileFormat::Html;
  return FileFormat::Unknown;
}

bool readGraphFile(const std::string& path, GraphDocument& document, std::string& error,
                   const ReadLimits& limits) {
  switch (formatOfPath(path)) {
    case FileFormat::GraphML:
      return readGraphMLFile(path, document, error, limits);
    case FileFormat::Dot:
      return readDotFile(path, document, error, limits);
    default:
      error = path + ": unknown input format; expected .graphml, .dot or .gv";
      return false;
  }
}

}  // namespace grvhost
