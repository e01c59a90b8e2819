// Fuzzes XmlDocument loading and path queries, then edits, with the
// properties every load must keep, and the UTF-8 to GBK table
// against iconv.
//
// Input layout: one byte of load flags (bit 0 forceUtf8, bit 1 quote-aware
// split), one byte with the length of the path text, the path text (several
// paths joined by "|"), then the document bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"
#include "xml/xml_document.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string_view> splitPaths(std::string_view text) {
  std::vector<std::string_view> paths{"@1",  "@1/msg", "item_get_response/item/skus/@2/price",
                                      "@#0", "@#1/@1", "@1/@"};
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    paths.push_back(
        text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return paths;
}

// Numbers follow completion order, links agree both ways, and every node
// that has a path is found again by it.
void checkTree(const tessaly::XmlTree& tree) {
  require(tree.root() == tree.nodeCount());
  for (std::int32_t n = 1; n <= tree.nodeCount(); ++n) {
    const tessaly::XmlNode* node = tree.node(n);
    require(node != nullptr && node->number == n);
    require(node->parent == 0 || node->parent > n);
    for (std::int32_t child : node->children) {
      require(child > 0 && child < n && tree.node(child)->parent == n);
    }
    const std::string path = tree.nodePath(n);
    require(path.empty() || tree.findNode(path) == n);
  }
}

void checkEmpty(const tessaly::XmlDocument& document) {
  require(document.tree().root() == 0 && document.tree().nodeCount() == 0);
  require(document.text("@1").empty() && document.childCount("@1") == 0 &&
          document.toXmlBytes().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaly;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 2) return 0;
  const int flags = static_cast<unsigned char>(input[0]);
  const std::size_t pathLength = static_cast<unsigned char>(input[1]);
  input.remove_prefix(2);
  const std::string_view pathText = input.substr(0, pathLength);
  input.remove_prefix(pathText.size());

  // The table conversion the loader uses must give exactly what iconv gives.
  require(utf8ToGbk(input) == utf8ToGbkBySystem(input));

  XmlDocument document;
  if (!document.loadBytes(input, flags & 1, (flags >> 1) & 1)) {
    checkEmpty(document);
    return 0;
  }
  checkTree(document.tree());

  std::vector<std::string> names;
  std::string value;
  for (std::string_view path : splitPaths(pathText)) {
    const std::int32_t node = document.tree().findNode(path);
    bool found = false;
    const std::int32_t count = document.childCount(path, &found);
    require(found == (node > 0));
    require(found || (count == 0 && document.text(path).empty()));
    document.childNames(path, names);
    require(names.size() == static_cast<std::size_t>(count));
    document.attributeNames(path, names);
    if (!names.empty()) require(document.tryAttribute(path, names.front(), value));
  }

  // Edits through the same paths keep every answer well defined.
  const std::string xml = document.toXmlBytes();
  require(!xml.empty() || document.rootName().empty());
  for (std::string_view path : splitPaths(pathText)) {
    document.addChild(path, "n", "t<");
    document.addAttribute(path, "k", "v");
    document.removeAttribute(path, "k");
    document.removeElement(path);
    document.toXmlBytes();
  }
  return 0;
}
