#ifndef GRIVANE_MUTABLECONTAINER_H
#define GRIVANE_MUTABLECONTAINER_H

#include <climits>
#include <deque>
#include <string>
#include <unordered_map>

#include <grivane/Color.h>
#include <grivane/CoreExport.h>
#include <grivane/Iterator.h>
#include <grivane/StoredType.h>

namespace grv {

class MutableContainerTestAccess;

// Writes the container's line for a state that cannot arise: `signature` followed by the
// diagnosis, then a flushed line end, on error().
GRIVANE_CORE_EXPORT void reportUnexpectedContainerState(const std::string& signature);
// Readable name of a type from its mangled run-time name.
GRIVANE_CORE_EXPORT std::string demangleTypeName(const char* mangledName);

// One value per element index with a default. Dense data lives in a double-ended queue covering
// [minIndex, maxIndex]; sparse data in a hash map of the non-default values. Setting a
// non-default value runs a density test that moves between the two.
template <typename TYPE>
class GRIVANE_CORE_EXPORT MutableContainer {
  friend class MutableContainerTestAccess;
  static_assert(!StoredType<TYPE>::isPointer, "the container keeps its values by value");

 public:
  typedef typename StoredType<TYPE>::Value Value;
  typedef typename StoredType<TYPE>::ReturnedValue ReturnedValue;
  typedef typename StoredType<TYPE>::ReturnedConstValue ReturnedConstValue;
  typedef std::unordered_map<unsigned int, Value> IndexMap;
  enum State { VECT = 0, HASH = 1 };

  explicit MutableContainer(ReturnedConstValue defaultValue = TYPE(),
                            double ratio = defaultRatio());
  MutableContainer(const MutableContainer&) = delete;
  MutableContainer& operator=(const MutableContainer&) = delete;
  ~MutableContainer();

  inline ReturnedConstValue get(const unsigned int i) const;
  inline void set(const unsigned int i, ReturnedConstValue value);
  void setAll(ReturnedConstValue value);

  ReturnedConstValue getDefault() const { return StoredType<TYPE>::get(defaultValue); }
  unsigned int numberOfNonDefaultValues() const { return elementInserted; }
  bool hasNonDefaultValue(const unsigned int i) const {
    return !StoredType<TYPE>::equal(defaultValue, get(i));
  }
  // Indexes whose value equals `value` (or differs from it when `equal` is false), ascending in
  // the queue and in the map's own order. Looking for the default with `equal` true is refused
  // (null), since every index outside the stored ones would match.
  Iterator<unsigned int>* findAll(ReturnedConstValue value, bool equal = true) const;

  // Non-default values per index of the covered range below which the map is cheaper.
  static double defaultRatio();

 private:
  void compress(unsigned int min, unsigned int max, unsigned int nbElements);
  inline void vectset(const unsigned int i, Value value);
  void vecttohash();
  void hashtovect();
  static std::string signature(const char* operation);

  std::deque<Value>* vData;
  IndexMap* hData;
  unsigned int minIndex;
  unsigned int maxIndex;
  Value defaultValue;
  State state;
  unsigned int elementInserted;
  double ratio;
  bool compressing;
};

extern template class MutableContainer<Color>;
extern template class MutableContainer<double>;

}  // namespace grv

#include <grivane/cxx/MutableContainer.cxx>

#endif
