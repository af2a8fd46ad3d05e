#ifndef PALETTE_PALETTE_H
#define PALETTE_PALETTE_H

#include <string>

#include <grivane/ColorAlgorithm.h>
#include <grivane/PluginContext.h>

// Colours the groups of equal measure value, smallest value first, from a named palette: a
// qualitative list (one colour per group, continued with golden-ratio hues kept readable on the
// background), or a colour map that the groups' ranks or values are spread over.
class Palette : public grv::ColorAlgorithm {
 public:
  explicit Palette(const grv::PluginContext* context);
  bool check(std::string& message) override;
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

#endif
