// Template definitions of grv::Graph, included by Graph.h.

namespace grv {

// Finds a property by name or, when there is none, creates it on this graph; an existing one of
// another type yields null, not a replacement.
template <typename PropertyType>
PropertyType* Graph::getProperty(const std::string& name) {
  if (hasProperty(name)) {
    PropertyInterface* const found = findProperty(name);
    return found == nullptr ? nullptr : dynamic_cast<PropertyType*>(found);
  }
  return getLocalProperty<PropertyType>(name);
}

template <typename PropertyType>
PropertyType* Graph::getLocalProperty(const std::string& name) {
  if (hasLocalProperty(name)) {
    PropertyInterface* const found = findProperty(name);
    return found == nullptr ? nullptr : dynamic_cast<PropertyType*>(found);
  }
  // Owned here until attachLocalProperty returns, so that an exception there frees the property.
  auto property = std::make_unique<PropertyType>(this, name);
  attachLocalProperty(name, property.get());
  return property.release();
}

}  // namespace grv
