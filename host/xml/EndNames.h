#ifndef GRIVANE_HOST_ENDNAMES_H
#define GRIVANE_HOST_ENDNAMES_H

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xml/RandomAccessTable.h"

namespace grvhost {

// The nodes' names for the ends of edges, which a writer of edges reads in no order: packed
// sixteen bytes each (up to fifteen bytes of name and its length), half the memory of the strings
// and one cache line per name; longer names are read from the document's own.
class EndNames {
 public:
  explicit EndNames(const std::vector<std::string>& names) : names(names), packed(names.size()) {
    for (Packed& entry : packed) entry.length = longName;
    for (std::size_t id = 0; id < names.size(); ++id) {
      const std::string& name = names[id];
      if (name.size() > sizeof packed[id].bytes) continue;
      packed[id].length = static_cast<unsigned char>(name.size());
      std::memcpy(packed[id].bytes, name.data(), name.size());
    }
  }
  std::string_view operator[](unsigned int id) const {
    const Packed& entry = packed[id];
    if (entry.length == longName) return names[id];
    return std::string_view(entry.bytes, entry.length);
  }
  void fetch(unsigned int id) const { __builtin_prefetch(&packed[id]); }

 private:
  static constexpr unsigned char longName = 0xff;
  struct alignas(16) Packed {
    char bytes[15];
    unsigned char length;
  };

  const std::vector<std::string>& names;
  RandomAccessTable<Packed> packed;
};

}  // namespace grvhost

#endif
