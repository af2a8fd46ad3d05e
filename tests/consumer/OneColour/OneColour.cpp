// Paints every node of a graph one colour, named by the "color" parameter.

#include <string>

#include <QColor>
#include <QString>

#include <grivane/ColorAlgorithm.h>
#include <grivane/DataSet.h>
#include <grivane/Graph.h>
#include <grivane/PluginFactory.h>
#include <grivane/QtColor.h>

namespace {

const char* const colorParameter = "color";
const char* const defaultColor = "orange";

class OneColour : public grv::ColorAlgorithm {
 public:
  explicit OneColour(const grv::PluginContext* context) : grv::ColorAlgorithm(context) {
    addInParameter<std::string>(colorParameter, "The colour of every node", defaultColor, true,
                                "a colour name or #rrggbb");
  }

  std::string name() const override { return "OneColour"; }
  std::string group() const override { return ""; }
  std::string author() const override { return "Grivane developers"; }
  std::string date() const override { return "05/01/2024"; }
  std::string info() const override { return "Paints every node one colour"; }
  std::string release() const override { return "1.0"; }
  std::string grivaneRelease() const override { return "5.1.0"; }

  // Validity is decided by QColor's own parser: "#ff8000" passes, while a misspelt name fails and
  // is quoted in the message.
  bool check(std::string& message) override {
    if (chosenColor().isValid()) return true;
    message = "\"" + colorText() + "\" is not a colour";
    return false;
  }

  // Tests the colour again instead of relying on an earlier check(). All tests come before the
  // loop, so a run that fails for one of them has painted nothing.
  bool run() override {
    const QColor color = chosenColor();
    if (graph == nullptr || result == nullptr || !color.isValid()) return false;
    const grv::Color value = grv::QColorToColor(color);
    // Edges are left alone; their values in the result stay as they were.
    for (const grv::node n : graph->getNodeVector()) result->setNodeValue(n, value);
    return true;
  }

 private:
  // Without a data set, or without an entry in it, the text stays "orange". check() and run() both
  // get their colour through here, so they judge the same text.
  std::string colorText() const {
    std::string text = defaultColor;
    if (dataSet != nullptr && dataSet->exist(colorParameter)) dataSet->get(colorParameter, text);
    return text;
  }
  QColor chosenColor() const { return QColor(QString::fromStdString(colorText())); }
};

}  // namespace

// Registers OneColour when the framework loads the library.
GRIVANE_PLUGIN(OneColour);
