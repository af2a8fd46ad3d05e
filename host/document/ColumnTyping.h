#ifndef GRIVANE_HOST_COLUMNTYPING_H
#define GRIVANE_HOST_COLUMNTYPING_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/GraphDocument.h"

namespace grv {
class ColorProperty;
class DoubleProperty;
}  // namespace grv

namespace grvhost {

// What a column's texts show of its kind, row after row: whether every value present reads as a
// number, whether every one is a colour, and the numbers read so far. A column read in pieces has
// each piece looked at on its own, the pieces' kinds then appended in their order.
class ColumnKinds {
 public:
  // The next row's text, a value when `present`.
  void look(const std::string& text, bool present);
  // The rows `later` looked at come after these.
  void append(ColumnKinds&& later);

 private:
  friend class ColumnStore;
  bool any = false;
  bool numbers = true;
  bool colours = true;
  bool whole = true;
  std::vector<double> values;  // by row while every value is a number, 0 where none is
};

// A column typed in two steps, so that the values of many columns can be stored at once: made on
// the thread that has the graph, it gives the column its kind and makes the graph's property of
// its name; store() then fills that property, beside other columns' stores on other threads. The
// column must stay where it is until then. Given `elements`, the count of elements of its domain
// that a graph being built has once it is done (their ids 0 to elements - 1), store() does not
// look at the graph, so that the graph can be built meanwhile.
class ColumnStore {
 public:
  ColumnStore(GraphDocument& document, Domain domain, AttributeColumn& column, ColumnKinds&& kinds,
              std::optional<std::size_t> elements = std::nullopt);
  void store();

 private:
  grv::Graph* graph;
  Domain domain;
  AttributeColumn* column;
  ColumnKinds kinds;
  std::optional<std::size_t> elements;
  grv::DoubleProperty* numbers = nullptr;
  grv::ColorProperty* colours = nullptr;
};

// Gives a column read as text the kind its values show: numbers when every value present reads
// as a number, colours when every one is #rrggbb or #rrggbbaa, else text; a column of numbers or
// colours fills the graph's property of its name and keeps its texts, so that a writer gives an
// unchanged value back as it was read. A name held by a property of another kind stays text.
// Numbers all whole are declared long to the formats that type their keys, others double.
void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column);
// The same for a column whose texts `kinds` has looked at already, row by row.
void typeColumn(GraphDocument& document, Domain domain, AttributeColumn& column,
                ColumnKinds&& kinds);

}  // namespace grvhost

#endif
