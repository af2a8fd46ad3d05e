#ifndef GRIVANE_HOST_CSVFIELDS_H
#define GRIVANE_HOST_CSVFIELDS_H

#include <cstddef>
#include <string>

namespace grvhost {

// What a pair of CSV tables says that the document has no other place for, so that the CSV
// writer gives the tables back as they were read. Plain data: the csv wing fills and reads it.
struct CsvDocumentFields {
  // The field separator: ',', ';' or a tab.
  char delimiter = ',';
  // Lines end in CR LF, as RFC 4180 has them, or in LF alone.
  bool crlf = true;
  // The header's names of the edges' ends and of the nodes' ids, and where in their tables they
  // stood among the other columns.
  std::string sourceName = "source";
  std::string targetName = "target";
  std::string idName = "id";
  std::size_t sourceAt = 0;
  std::size_t targetAt = 1;
  std::size_t idAt = 0;
};

}  // namespace grvhost

#endif
