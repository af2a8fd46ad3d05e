// Kept for the binary layout of plug-ins built for this framework release, not part of the SDK:
// a plug-in library holds the pool manager of this iterator type. New code iterates with
// Graph::getNodeIterator.
#ifndef GRIVANE_SGRAPHNODEITERATOR_H
#define GRIVANE_SGRAPHNODEITERATOR_H

#include <grivane/Graph.h>
#include <grivane/MutableContainer.h>
#include <grivane/layout/memorypool.h>

namespace grv {

// The nodes of a graph, in the graph's order, whose stored value equals a given value. Its
// objects come from a per-thread pool, since such iterators are made and dropped often.
template <typename VALUE_TYPE>
class SGraphNodeIterator final : public Iterator<node>,
                                 public MemoryPool<SGraphNodeIterator<VALUE_TYPE>> {
 public:
  SGraphNodeIterator(const Graph* sg, const MutableContainer<VALUE_TYPE>& values,
                     typename StoredType<VALUE_TYPE>::ReturnedConstValue value)
      : elements(sg->getNodeVector()), values(values), value(value), position(0) {
    skip();
  }
  node next() override { return elements[position++]; }
  bool hasNext() override {
    skip();
    return position < elements.size();
  }

 private:
  void skip() {
    while (position < elements.size() &&
           !StoredType<VALUE_TYPE>::equal(values.get(elements[position].id), value))
      ++position;
  }
  const std::vector<node>& elements;
  const MutableContainer<VALUE_TYPE>& values;
  typename StoredType<VALUE_TYPE>::Value value;
  std::size_t position;
};

}  // namespace grv

#endif
