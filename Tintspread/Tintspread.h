#ifndef TINTSPREAD_H
#define TINTSPREAD_H

#include <string>

#include <grivane/ColorAlgorithm.h>
#include <grivane/FactoryInterface.h>
#include <grivane/PluginContext.h>

// Colours the nodes, and on request the edges, of a graph from a measure: elements with equal
// values share a colour, and successive values in ascending order get hues a golden-ratio
// fraction of the wheel apart, so that neighbouring values look clearly different.
class Tintspread : public grv::ColorAlgorithm {
 public:
  explicit Tintspread(const grv::PluginContext* context);
  bool run() override;

 private:
  std::string name() const override;
  std::string group() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string grivaneRelease() const override;
};

class TintspreadFactory : public grv::FactoryInterface {
 public:
  TintspreadFactory();
  ~TintspreadFactory() {}
  grv::Plugin* createPluginObject(grv::PluginContext* context) override;
};

#endif
