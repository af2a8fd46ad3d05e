#ifndef GRIVANE_ITERATOR_H
#define GRIVANE_ITERATOR_H

#include <cstddef>
#include <vector>

namespace grv {

// Forward iterator handed out by the framework; whoever obtains one deletes it after the loop.
template <typename T>
class Iterator {
 public:
  virtual ~Iterator() = default;
  virtual T next() = 0;
  virtual bool hasNext() = 0;
};

// Iterates a vector that stays unchanged while the loop runs. Elements appended meanwhile are not
// visited, since the length is taken once.
template <typename T>
class VectorIterator final : public Iterator<T> {
 public:
  explicit VectorIterator(const std::vector<T>& elements)
      : elements(elements), position(0), end(elements.size()) {}
  T next() override { return elements[position++]; }
  bool hasNext() override { return position < end; }

 private:
  const std::vector<T>& elements;
  std::size_t position;
  std::size_t end;
};

}  // namespace grv

#endif
