/*
 * Instantiates the property templates for colours and doubles and defines the two concrete
 * classes, whose constructors only pass graph and name to their base. The type names come from
 * typeid, so their spelling depends on the compiler.
 */
#include <typeinfo>

#include <grivane/ColorProperty.h>
#include <grivane/DoubleProperty.h>

namespace grv {

template class AbstractProperty<ColorType, ColorType, PropertyInterface>;
template class AbstractProperty<DoubleType, DoubleType, NumericProperty>;
template class MinMaxProperty<DoubleType, DoubleType, NumericProperty>;

ColorProperty::ColorProperty(Graph* graph, const std::string& name)
    : AbstractProperty(graph, name) {}

std::string ColorProperty::getTypename() const { return typeid(ColorProperty).name(); }

DoubleProperty::DoubleProperty(Graph* graph, const std::string& name)
    : MinMaxProperty(graph, name) {}

std::string DoubleProperty::getTypename() const { return typeid(DoubleProperty).name(); }

}  // namespace grv
