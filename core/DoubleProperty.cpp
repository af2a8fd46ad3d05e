/*
 * Compiles the AbstractProperty and MinMaxProperty instances for doubles and gives the class's
 * typeid name as the property's type name.
 */
#include <grivane/DoubleProperty.h>

#include <typeinfo>

namespace grv {

template class AbstractProperty<DoubleType, DoubleType, NumericProperty>;
template class MinMaxProperty<DoubleType, DoubleType, NumericProperty>;

DoubleProperty::DoubleProperty(Graph* graph, const std::string& name)
    : MinMaxProperty(graph, name) {}

std::string DoubleProperty::getTypename() const { return typeid(DoubleProperty).name(); }

}  // namespace grv
