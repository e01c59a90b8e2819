#pragma once

#include <string>

#include "xml/xml_tree.h"

namespace tessaly::testing_support {

// One line for a whole tree, node by node in number order:
// name^parent[children]'text'{attribute=value;...}, then "root=" and the root.
// Deleted nodes are shown as "-".
inline std::string describeTree(const XmlTree& tree) {
  std::string out;
  for (std::int32_t n = 1; n <= tree.nodeCount(); ++n) {
    XmlNode record;
    if (!tree.getNode(n, record)) {
      out += "- ";
      continue;
    }
    out += record.name + "^" + std::to_string(record.parent);
    if (!record.children.empty()) {
      out += "[";
      for (std::size_t i = 0; i < record.children.size(); ++i) {
        out += (i ? "," : "") + std::to_string(record.children[i]);
      }
      out += "]";
    }
    if (!record.text.empty()) out += "'" + record.text + "'";
    if (!record.attributes.empty()) {
      out += "{";
      for (const XmlAttribute& attribute : record.attributes)
        out += attribute.name + "=" + attribute.value + ";";
      out += "}";
    }
    out += " ";
  }
  return out + "root=" + std::to_string(tree.root());
}

}  // namespace tessaly::testing_support
