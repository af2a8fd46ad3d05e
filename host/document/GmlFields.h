#ifndef GRIVANE_HOST_GMLFIELDS_H
#define GRIVANE_HOST_GMLFIELDS_H

#include <string>
#include <vector>

namespace grvhost {

// What a GML file says that other formats have no place for, kept in the document so that the
// GML writer gives it back as it was read. Plain data: the gml wing fills and reads it.

struct GmlEntry;

// A value as the file wrote it: a number's or a string's text, or a list of keyed values.
struct GmlValue {
  enum class Kind { Integer, Real, String, List };
  Kind kind = Kind::String;
  std::string text;  // a string's characters, entities decoded; a number's digits
  std::vector<GmlEntry> list;
};

struct GmlEntry {
  std::string key;
  GmlValue value;
};

// By element id, whether a value of a text column was a number in the file: those stay unquoted.
struct GmlColumnFields {
  std::vector<bool> numeric;
};

// A key whose values are lists (Cytoscape's and yEd's `graphics`), by element id.
struct GmlListColumn {
  std::string name;
  std::vector<GmlValue> values;
  std::vector<bool> present;
};

// What the nodes (or the edges) of a file held beyond the document's columns.
struct GmlDomainFields {
  // The keys in the order the file first gave them, columns and lists alike.
  std::vector<std::string> keyOrder;
  std::vector<GmlListColumn> lists;
  // A key given a second time in one element, by element id in element order: written after
  // the first.
  std::vector<std::pair<unsigned int, GmlEntry>> repeats;
};

struct GmlDocumentFields {
  // The entries around the graph (`Creator`, `Version`) and the graph's own, in order.
  std::vector<GmlEntry> before;
  std::vector<GmlEntry> graphEntries;
  std::vector<GmlEntry> after;
  // A node id the file gave as a string rather than an integer.
  bool stringIds = false;
  GmlDomainFields nodes;
  GmlDomainFields edges;
};

}  // namespace grvhost

#endif
