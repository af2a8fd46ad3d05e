#include "GraphMLWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <pugixml.hpp>

#include "document/ColumnValues.h"
#include "files/Progress.h"
#include "graphml/XmlText.h"

namespace grvhost {

namespace {

const char* const graphmlNamespace = "http://graphml.graphdrawing.org/xmlns";

const char* const elementsMarker = "nodes and edges";

class FileWriter final : public pugi::xml_writer {
 public:
  explicit FileWriter(std::FILE* stream) : stream(stream) {}
  void write(const void* data, size_t size) override {
    if (failed == 0 && std::fwrite(data, 1, size, stream) != size) failed = errno;
  }
  int failed = 0;

 private:
  std::FILE* stream;
};

// The GraphML type of a key that fits what is written for `column`.
std::string keyType(const AttributeColumn& column, const ColumnValues& values) {
  const std::string& declared = column.graphml.declaredType;
  if (values.fromNumbers())
    return declared == "string" || declared == "boolean" ? "double" : declared;
  if (values.fromColours()) return "string";
  return declared;
}

// Key ids for the columns and graph attributes that have none, unique among the declared ones.
class KeyIds {
 public:
  explicit KeyIds(const GraphDocument& document) {
    for (const GraphMLKey& key : document.graphml.keys) used.insert(key.id);
  }
  std::string next() {
    std::string id;
    do id = "d" + std::to_string(counter++);
    while (!used.insert(id).second);
    return id;
  }

 private:
  std::set<std::string> used;
  unsigned int counter = 0;
};

void appendKey(pugi::xml_node& root, const std::string& id, const char* domain,
               const std::string& name, const std::string& type,
               const std::optional<std::string>& defaultText) {
  pugi::xml_node key = root.append_child("key");
  key.append_attribute("id").set_value(id.c_str());
  key.append_attribute("for").set_value(domain);
  key.append_attribute("attr.name").set_value(name.c_str());
  key.append_attribute("attr.type").set_value(type.c_str());
  if (defaultText) key.append_child("default").text().set(defaultText->c_str());
}

struct WrittenColumn {
  std::vector<std::string> keyIds;
  const std::vector<unsigned char>& keyChoice;
  ColumnValues values;
  bool markup;

  const std::string& keyOf(unsigned int id) const {
    return keyChoice.empty() ? keyIds.front() : keyIds[keyChoice[id]];
  }
};

// Elements are built and printed a batch at a time, so the whole graph never sits in memory
// twice.
constexpr unsigned int batchSize = 4096;

// The depth of the graph's children below the document: graphml, graph.
constexpr unsigned int elementDepth = 2;

void writeElements(pugi::xml_writer& writer, const GraphDocument& document, Domain domain,
                   const std::vector<WrittenColumn>& columns) {
  const bool nodes = domain == Domain::Node;
  const std::size_t count =
      nodes ? document.graph().numberOfNodes() : document.graph().numberOfEdges();
  Progress progress(nodes ? "writing nodes" : "writing edges", count);
  for (unsigned int first = 0; first < count; first += batchSize) {
    pugi::xml_document batch;
    const unsigned int last =
        static_cast<unsigned int>(std::min<std::size_t>(count, first + batchSize));
    for (unsigned int id = first; id < last; ++id) {
      pugi::xml_node element = batch.append_child(nodes ? "node" : "edge");
      if (nodes) {
        element.append_attribute("id").set_value(document.nodeIds[id].c_str());
      } else {
        const std::string& edgeId = document.edgeId(id);
        if (!edgeId.empty()) element.append_attribute("id").set_value(edgeId.c_str());
        const auto& ends = document.graph().ends(grv::edge(id));
        element.append_attribute("source").set_value(document.nodeIds[ends.first.id].c_str());
        element.append_attribute("target").set_value(document.nodeIds[ends.second.id].c_str());
      }
      for (const WrittenColumn& column : columns) {
        if (!column.values.has(id)) continue;
        pugi::xml_node data = element.append_child("data");
        data.append_attribute("key").set_value(column.keyOf(id).c_str());
        writeXmlContent(data, column.values.text(id), column.markup);
      }
    }
    for (const pugi::xml_node& element : batch.children())
      element.print(writer, "  ", pugi::format_indent, pugi::encoding_utf8, elementDepth);
    progress.advance(last);
  }
}

}  // namespace

bool writeGraphML(const GraphDocument& document, std::FILE* stream, std::string& error) {
  pugi::xml_document xml;
  pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = xml.append_child("graphml");
  bool hasNamespace = false;
  for (const auto& attribute : document.graphml.rootAttributes) {
    root.append_attribute(attribute.first.c_str()).set_value(attribute.second.c_str());
    hasNamespace = hasNamespace || attribute.first == "xmlns";
  }
  if (!hasNamespace) root.prepend_attribute("xmlns").set_value(graphmlNamespace);

  for (const GraphMLKey& key : document.graphml.keys) {
    pugi::xml_node element = root.append_child("key");
    for (const auto& attribute : key.attributes)
      element.append_attribute(attribute.first.c_str()).set_value(attribute.second.c_str());
    writeXmlContent(element, key.otherMarkup, true);
    if (key.defaultText) element.append_child("default").text().set(key.defaultText->c_str());
  }

  KeyIds keyIds(document);
  std::vector<WrittenColumn> nodeColumns;
  std::vector<WrittenColumn> edgeColumns;
  for (const Domain domain : {Domain::Node, Domain::Edge}) {
    std::vector<WrittenColumn>& written = domain == Domain::Node ? nodeColumns : edgeColumns;
    for (const AttributeColumn& column : document.columns(domain)) {
      WrittenColumn entry{column.graphml.keyIds, column.graphml.keyChoice,
                          ColumnValues(document, domain, column), column.markup};
      if (entry.keyIds.empty()) {
        entry.keyIds.push_back(keyIds.next());
        appendKey(root, entry.keyIds.front(), domain == Domain::Node ? "node" : "edge", column.name,
                  keyType(column, entry.values), entry.values.defaultText());
      }
      written.push_back(std::move(entry));
    }
  }
  std::vector<std::string> graphKeys;
  for (const GraphAttribute& attribute : document.graphAttributes) {
    std::string keyId = attribute.graphml.keyId;
    if (keyId.empty()) {
      keyId = keyIds.next();
      appendKey(root, keyId, "graph", attribute.name, "string", std::nullopt);
    }
    graphKeys.push_back(keyId);
  }

  pugi::xml_node graphElement = root.append_child("graph");
  if (!document.graphId.empty())
    graphElement.append_attribute("id").set_value(document.graphId.c_str());
  graphElement.append_attribute("edgedefault")
      .set_value(document.directed ? "directed" : "undirected");
  writeXmlContent(graphElement, document.graphml.graphOtherMarkup, true);
  for (std::size_t index = 0; index < document.graphAttributes.size(); ++index) {
    pugi::xml_node data = graphElement.append_child("data");
    data.append_attribute("key").set_value(graphKeys[index].c_str());
    writeXmlContent(data, document.graphAttributes[index].value,
                    document.graphAttributes[index].markup);
  }
  for (const GraphMLDocumentFields::RootData& rootData : document.graphml.rootData) {
    pugi::xml_node data = root.append_child("data");
    data.append_attribute("key").set_value(rootData.keyId.c_str());
    writeXmlContent(data, rootData.value, rootData.markup);
  }

  // The document around the elements, printed with a marker where they go.
  graphElement.append_child(pugi::node_comment).set_value(elementsMarker);
  std::string frame;
  StringWriter frameWriter(frame);
  xml.save(frameWriter, "  ", pugi::format_indent, pugi::encoding_utf8);
  const std::string markerText = std::string("<!--") + elementsMarker + "-->";
  const std::size_t marker = frame.rfind(markerText);
  const std::size_t lineStart = frame.rfind('\n', marker) + 1;
  const std::size_t nextLine = frame.find('\n', marker) + 1;

  FileWriter writer(stream);
  writer.write(frame.data(), lineStart);
  writeElements(writer, document, Domain::Node, nodeColumns);
  writeElements(writer, document, Domain::Edge, edgeColumns);
  writer.write(frame.data() + nextLine, frame.size() - nextLine);
  if (writer.failed == 0 && std::fflush(stream) != 0) writer.failed = errno;
  if (writer.failed != 0) {
    error = std::string("cannot write: ") + std::strerror(writer.failed);
    return false;
  }
  return true;
}

}  // namespace grvhost
