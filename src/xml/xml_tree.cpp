/*
 * Implements XmlTree's node store. Node n lives at m_nodes[n - 1] and m_deleted[n - 1] marks it
 * freed, so the two vectors grow and clear together and every lookup passes isLive. Removal marks
 * a subtree deleted and queues its numbers on m_freeList, which createNode(parent) reuses before
 * appending new records. appendNodeXml writes a subtree back as text by walking children lists.
 */
#include "xml/xml_tree.h"

#include <algorithm>
#include <utility>

#include "xml/xml_syntax.h"

namespace tessaly {

void XmlTree::clear() {
  // Everything but m_limits is reset, so limits set once hold across loads and createNode().
  m_nodes.clear();
  m_cdata.clear();
  m_marker.clear();
  m_root = 0;
  m_freeList.clear();
  m_deleted.clear();
  m_loadFailure = XmlLoadFailure::none;
}

bool XmlTree::isLive(std::int32_t n) const {
  return n > 0 && static_cast<std::size_t>(n) <= m_nodes.size() &&
         !m_deleted[static_cast<std::size_t>(n) - 1];
}

int XmlTree::checkNode(std::int32_t n) const {
  // Unlike node(), this does not read 0 as the root: isLive(0) is false, so checkNode(0) is -1.
  if (!isLive(n)) return -1;
  return n == m_root ? 0 : 1;
}

const XmlNode* XmlTree::node(std::int32_t n) const {
  if (n == 0) n = m_root;
  return isLive(n) ? &m_nodes[static_cast<std::size_t>(n) - 1] : nullptr;
}

XmlNode* XmlTree::mutableNode(std::int32_t n) {
  return const_cast<XmlNode*>(std::as_const(*this).node(n));
}

bool XmlTree::getNode(std::int32_t n, XmlNode& record) const {
  const XmlNode* found = node(n);
  if (!found) return false;
  record = *found;
  return true;
}

std::string XmlTree::nodeName(std::int32_t n) const {
  const XmlNode* found = node(n);
  return found ? found->name : std::string();
}

void XmlTree::removeNode(std::int32_t n) {
  if (checkNode(n) != 1) return;
  const std::int32_t parent = m_nodes[static_cast<std::size_t>(n) - 1].parent;
  // A top-level node has parent 0, which mutableNode would read as the root; the parent != 0 test
  // keeps it from being erased from the root's list.
  if (XmlNode* owner = mutableNode(parent); owner && parent != 0) {
    std::erase(owner->children, n);
  }
  deleteSubtree(n);
}

void XmlTree::deleteSubtree(std::int32_t n) {
  if (!isLive(n)) return;
  // Depth first, parents before their children; a number already freed is
  // skipped, so a number never stands twice on the free list.
  std::vector<std::int32_t> pending{n};
  while (!pending.empty()) {
    const std::int32_t current = pending.back();
    pending.pop_back();
    if (!isLive(current)) continue;
    m_deleted[static_cast<std::size_t>(current) - 1] = true;
    m_freeList.push_back(current);
    const auto& children = m_nodes[static_cast<std::size_t>(current) - 1].children;
    // Children go on in reverse so the first child is popped next: node 5 with children [2, 4],
    // where 4 holds 3, frees 5, 2, 4, 3 in that order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

bool XmlTree::setNode(std::int32_t n, const XmlNodeChange& change) {
  XmlNode* record = mutableNode(n);
  if (!record) return false;
  if (change.name) record->name = *change.name;
  if (change.text) record->text = *change.text;
  if (change.attributes) record->attributes = *change.attributes;
  // The root never moves. The move is a swap, not a shift: in siblings [3, 7, 9], node 7 with +1
  // gives [3, 9, 7], node 9 with -2 gives [9, 7, 3], and +5 on node 7 leaves the list unchanged.
  if (change.offset && (n == 0 ? m_root : n) != m_root) {
    // The root stands in as the parent of a node without one.
    XmlNode* parent = mutableNode(record->parent);
    if (parent) {
      auto& siblings = parent->children;
      const auto at = std::find(siblings.begin(), siblings.end(), n);
      if (at != siblings.end()) {
        const long long target = (at - siblings.begin()) + static_cast<long long>(*change.offset);
        if (target >= 0 && target < static_cast<long long>(siblings.size())) {
          std::swap(*at, siblings[static_cast<std::size_t>(target)]);
        }
      }
    }
  }
  return true;
}

std::int32_t XmlTree::createNode() {
  clear();
  XmlNode& root = m_nodes.emplace_back();
  root.number = 1;
  m_deleted.push_back(false);
  m_root = 1;
  return 1;
}

std::int32_t XmlTree::createNode(std::int32_t parent) {
  if (parent == 0) parent = m_root;
  if (!isLive(parent)) return -1;
  std::int32_t number = 0;
  if (!m_freeList.empty()) {
    // The oldest freed number is reused first; the record keeps its number field, and its parent
    // is set below.
    number = m_freeList.front();
    m_freeList.erase(m_freeList.begin());
    m_deleted[static_cast<std::size_t>(number) - 1] = false;
    XmlNode& record = m_nodes[static_cast<std::size_t>(number) - 1];
    record.name.clear();
    record.text.clear();
    record.attributes.clear();
    record.children.clear();
  } else {
    // With nothing to reuse, the number is one past the end, so after edits a child can hold a
    // higher number than its parent.
    number = static_cast<std::int32_t>(m_nodes.size()) + 1;
    m_nodes.emplace_back().number = number;
    m_deleted.push_back(false);
  }
  m_nodes[static_cast<std::size_t>(number) - 1].parent = parent;
  m_nodes[static_cast<std::size_t>(parent) - 1].children.push_back(number);
  return number;
}

std::string XmlTree::toXml() const {
  std::string text;
  appendNodeXml(0, text);
  return text;
}

void XmlTree::appendNodeXml(std::int32_t start, std::string& text) const {
  if (start == 0) {
    if (nodeName(0).empty()) return;
    // For the root the text is assigned, not appended, so anything already in text is replaced by
    // the declaration and document.
    text = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
  }
  // An explicit stack keeps deeply nested documents off the call stack:
  // each entry is a node and the index of its next child to write.
  std::vector<std::pair<const XmlNode*, std::size_t>> stack;
  auto open = [&](std::int32_t n) {
    const XmlNode* record = node(n);
    if (!record) return;
    text.push_back('<');
    text.append(record->name);
    for (const XmlAttribute& attribute : record->attributes) {
      text.append(" ").append(attribute.name).append("=\"").append(attribute.value).push_back('"');
    }
    text.push_back('>');
    // Text holding "<" is wrapped in CDATA, while other text and every attribute value go out as
    // stored; each element gets a start and an end tag, never <x/>.
    if (record->text.find('<') == std::string::npos) {
      text.append(record->text);
    } else {
      text.append("<![CDATA[").append(record->text).append("]]>");
    }
    stack.emplace_back(record, 0);
  };
  open(start);
  while (!stack.empty()) {
    const XmlNode* record = stack.back().first;
    // The index is read and advanced in one step; once it passes the last child, the end tag is
    // written and the entry popped.
    const std::size_t next = stack.back().second++;
    if (next < record->children.size()) {
      open(record->children[next]);
      continue;
    }
    text.append("</").append(record->name).push_back('>');
    stack.pop_back();
  }
}

void XmlTree::editAttributes(std::vector<XmlAttribute>& list, char op, std::string& attributeText) {
  if (op == '>') {
    attributeText.clear();
    for (const XmlAttribute& attribute : list) {
      attributeText.append(" ")
          .append(attribute.name)
          .append("=\"")
          .append(attribute.value)
          .push_back('"');
    }
    return;
  }
  std::string buffer;
  std::vector<std::string_view> segments;
  // The segments view buffer or attributeText; the last one is then replaced by the
  // whitespace-stripped copy in lastSegment, which lives to the end of the function.
  splitTagSegments(joinAroundEquals(attributeText, buffer), segments);
  std::string lastSegment;
  if (!segments.empty()) {
    for (char c : segments.back()) {
      if (!isXmlSpace(c)) lastSegment.push_back(c);
    }
    segments.back() = lastSegment;
  }
  std::vector<XmlAttribute> parsed;
  for (std::string_view segment : segments) {
    const std::size_t equals = segment.find('=');
    // A segment without "=" is dropped; the value is everything after the first "=", quotes
    // included, unlike parseTag, which removes them.
    if (equals == std::string_view::npos) continue;
    parsed.push_back(
        {std::string(segment.substr(0, equals)), std::string(segment.substr(equals + 1))});
  }
  auto named = [&](const XmlAttribute& attribute) -> const XmlAttribute* {
    for (const XmlAttribute& given : parsed) {
      if (given.name == attribute.name) return &given;
    }
    return nullptr;
  };
  switch (op) {
    case '+':
      list.insert(list.end(), parsed.begin(), parsed.end());
      break;
    case '-':
      std::erase_if(list,
                    [&](const XmlAttribute& attribute) { return named(attribute) != nullptr; });
      break;
    case '%':
      // '%' only changes existing entries and adds none; with repeated names in the text the first
      // one given wins, and '-' removes every entry whose name is given.
      for (XmlAttribute& attribute : list) {
        if (const XmlAttribute* given = named(attribute)) attribute.value = given->value;
      }
      break;
    case '<':
      list = std::move(parsed);
      break;
    default:
      break;
  }
}

}  // namespace tessaly
