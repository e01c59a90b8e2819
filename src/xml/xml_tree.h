#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct XmlAttribute {
  std::string name;
  std::string value;

  friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;
};

// One element. Texts are GBK bytes exactly as the document held them: no
// entity is decoded, and a CDATA section's content stands bare in `text`.
struct XmlNode {
  std::string name;
  std::string text;
  std::vector<XmlAttribute> attributes;
  std::vector<std::int32_t> children;  // node numbers, document order
  std::int32_t parent = 0;             // 0 for a top-level element
  std::int32_t number = 0;
};

// The parts of a node that setNode changes; an empty part stays as it is.
struct XmlNodeChange {
  std::optional<std::string> name;
  std::optional<std::string> text;
  std::optional<std::vector<XmlAttribute>> attributes;
  std::optional<std::int32_t> offset;  // moves the node among its siblings
};

// The most one load may make, so that memory follows the document's size
// rather than its shape: a load that would make more fails, and says so.
struct XmlLoadLimits {
  std::size_t elements = std::numeric_limits<std::size_t>::max();
  std::size_t attributes = std::numeric_limits<std::size_t>::max();
  std::size_t cdataSections = std::numeric_limits<std::size_t>::max();
};

// Why the last load failed.
enum class XmlLoadFailure {
  none,
  malformed,
  tooManyElements,
  tooManyAttributes,
  tooManyCdataSections,
};

// The node store behind XmlDocument. Elements are numbered from 1 in the
// order in which they become complete (at the end tag, or at once for
// <x/>), so children have smaller numbers than their parent and the root has
// the highest number after a load. Node number 0 given to getNode, setNode,
// nodeName and appendNodeXml means the root. Every operation answers false,
// -1 or "" instead of failing; a failed load leaves the tree empty.
class XmlTree {
 public:
  std::string toXml() const;
  void appendNodeXml(std::int32_t node, std::string& text) const;

  // Converts UTF-8 to GBK (by the declared encoding, or always when
  // forceUtf8 is not 0, never for "gb2312"), cuts out CDATA sections and
  // parses. quoteAwareSplit != 0 cuts pieces only at "<" outside quotes.
  bool load(std::string_view bytes, int forceUtf8 = 0, int quoteAwareSplit = 0);
  void clear();
  // Unlimited until set; kept by clear() and by every load.
  void setLoadLimits(const XmlLoadLimits& limits) { m_limits = limits; }
  XmlLoadFailure loadFailure() const { return m_loadFailure; }

  // -1 when n is not a live node, 0 for the root, 1 for any other live node.
  int checkNode(std::int32_t n) const;
  bool getNode(std::int32_t n, XmlNode& record) const;
  // The live record of n (0 meaning the root) without a copy, or nullptr.
  const XmlNode* node(std::int32_t n) const;

  void removeNode(std::int32_t n);
  void deleteSubtree(std::int32_t n);
  bool setNode(std::int32_t n, const XmlNodeChange& change);
  // Clears the tree and makes node 1, with empty fields, the root.
  std::int32_t createNode();
  // Adds an empty last child to parent (0 meaning the root); -1 when the
  // parent is not live.
  std::int32_t createNode(std::int32_t parent);

  // Paths: steps joined by "/"; a step is a name (first child of that name),
  // "@k" (k-th child; "@1" as the first step is the root) or "@#n" (node
  // number n; "@#0" is the root). A trailing "/" is ignored; an empty step
  // finds nothing.
  std::int32_t findNode(std::string_view path) const;
  bool findNodeRecord(std::string_view path, XmlNode& record) const;
  // current is -1 before the first step; the result is a node number, 0 for
  // the root, or -1 for nothing.
  std::int32_t resolveStep(std::int32_t current, std::string_view step) const;
  // "@1/@3/@2" style path of n; "" when n is not live or hangs off the root.
  std::string nodePath(std::int32_t n) const;

  // Edits a list by an operator: '+' append the attributes written in
  // attributeText, '-' remove those it names, '%' set the values of those it
  // names, '<' replace the list, '>' write the list into attributeText.
  static void editAttributes(std::vector<XmlAttribute>& list, char op, std::string& attributeText);

  std::string nodeName(std::int32_t n) const;
  std::int32_t nodeCount() const { return static_cast<std::int32_t>(m_nodes.size()); }
  std::int32_t root() const { return m_root; }
  const std::vector<std::string>& cdata() const { return m_cdata; }
  const std::string& marker() const { return m_marker; }
  const std::vector<std::int32_t>& freeList() const { return m_freeList; }

 private:
  friend class XmlDocument;

  XmlNode* mutableNode(std::int32_t n);
  bool isLive(std::int32_t n) const;
  XmlLoadFailure parse(std::string_view bytes, bool quoteAwareSplit);
  std::string resolveCdata(std::string_view textBytes) const;

  std::vector<XmlNode> m_nodes;  // node n at index n - 1
  std::vector<std::string> m_cdata;
  std::string m_marker;
  std::int32_t m_root = 0;
  std::vector<std::int32_t> m_freeList;
  std::vector<bool> m_deleted;  // index n - 1: n is on m_freeList
  XmlLoadLimits m_limits;
  XmlLoadFailure m_loadFailure = XmlLoadFailure::none;
};

}  // namespace tessaly
