#ifndef GRIVANE_DOUBLEPROPERTY_H
#define GRIVANE_DOUBLEPROPERTY_H

#include <grivane/CoreExport.h>
#include <grivane/MinMaxProperty.h>
#include <grivane/NumericProperty.h>

namespace grv {

extern template class AbstractProperty<DoubleType, DoubleType, NumericProperty>;
extern template class MinMaxProperty<DoubleType, DoubleType, NumericProperty>;

// A double for every node and every edge.
class GRIVANE_CORE_EXPORT DoubleProperty
    : public MinMaxProperty<DoubleType, DoubleType, NumericProperty> {
 public:
  DoubleProperty(Graph* graph, const std::string& name = "");
  std::string getTypename() const override;
  double getNodeDoubleValue(const node n) const override { return getNodeValue(n); }
  double getEdgeDoubleValue(const edge e) const override { return getEdgeValue(e); }
  // Assignment goes through the virtual operator= of the value operations, so that a derived
  // class's own version is used.
  DoubleProperty& operator=(DoubleProperty& prop) {
    static_cast<AbstractProperty&>(*this) = prop;
    return *this;
  }
};

}  // namespace grv

#endif
