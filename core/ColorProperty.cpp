/*
 * Compiles the AbstractProperty instance for colours and gives the class's typeid name as the
 * property's type name.
 */
#include <grivane/ColorProperty.h>

#include <typeinfo>

namespace grv {

template class AbstractProperty<ColorType, ColorType, PropertyInterface>;

ColorProperty::ColorProperty(Graph* graph, const std::string& name)
    : AbstractProperty(graph, name) {}

std::string ColorProperty::getTypename() const { return typeid(ColorProperty).name(); }

}  // namespace grv
