#ifndef GRIVANE_HOST_GMLELEMENTS_H
#define GRIVANE_HOST_GMLELEMENTS_H

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/GraphDocument.h"

namespace grvhost {

// Gathers the keys of the nodes (or the edges) of a GML file, element by element, and makes them
// the document's columns and lists once every element is read.
class GmlElements {
 public:
  // The key of element `id` with its value: a first number or string becomes a value of the
  // key's column, a first list one of its list, a second of the same key in the element a repeat.
  void add(unsigned int id, GmlEntry&& entry);
  // The key's place among the keys, where it has none yet; for a key the graph itself takes
  // (`id`, `source`, `target`) only that.
  void place(const std::string& key);
  // The columns made for `count` elements, their properties filled, and the lists into `fields`.
  void finish(GraphDocument& document, Domain domain, std::size_t count, GmlDomainFields& fields);

 private:
  struct Pending {
    std::string name;
    std::vector<unsigned int> ids;
    std::vector<std::string> texts;
    std::vector<bool> numeric;
    bool allNumbers = true;
    bool anyNumber = false;
  };
  struct PendingList {
    std::string name;
    std::vector<unsigned int> ids;
    std::vector<GmlValue> values;
  };

  bool seenInElement(unsigned int id, const std::string& key);

  std::unordered_map<std::string, std::size_t> columnIndex;
  std::unordered_map<std::string, std::size_t> listIndex;
  std::vector<Pending> columns;
  std::vector<PendingList> lists;
  std::vector<std::string> keyOrder;
  std::unordered_set<std::string> ordered;
  std::vector<std::pair<unsigned int, GmlEntry>> repeats;
  unsigned int currentElement = ~0u;
  std::vector<std::string> currentKeys;
};

}  // namespace grvhost

#endif
