// Path queries over the tree. Steps are resolved by node number on the live
// records; nothing is copied on the way.
#include <limits>

#include "xml/xml_tree.h"

namespace tessaly {
namespace {

// The number after "@" or "@#": leading spaces, an optional sign, then
// decimal digits (GBK full-width digits A3 B0..A3 B9 count too) up to the
// first other character; 0 without digits. Saturates instead of overflowing.
std::int64_t readStepNumber(std::string_view text) {
  // Example: "  12x" gives 12 and "-3" gives -3; "" and "x" give 0, the same as "0", so the result
  // alone cannot tell a missing number from zero.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
  std::int64_t n = 0;
  while (i < text.size()) {
    int digit = -1;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= '0' && byte <= '9') {
      digit = byte - '0';
      i += 1;
    } else if (byte == 0xA3 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0xB0 &&
               static_cast<unsigned char>(text[i + 1]) <= 0xB9) {
      digit = static_cast<unsigned char>(text[i + 1]) - 0xB0;
      i += 2;
    } else {
      break;
    }
    // Once n reaches 2^40, further digits are read but ignored, so n stays under 11 * 2^40: above
    // any int32 node number, which callers then reject, yet well inside int64.
    if (n < kCeiling) n = n * 10 + digit;
  }
  return negative ? -n : n;
}

}  // namespace

std::int32_t XmlTree::resolveStep(std::int32_t current, std::string_view step) const {
  const std::vector<std::int32_t>* children = nullptr;
  if (current >= 0) {
    const XmlNode* record = node(current);
    if (!record) return -1;
    children = &record->children;
  }
  if (!step.empty() && step[0] == '@') {
    if (step.size() >= 2 && step[1] == '#') {
      const std::int64_t n = readStepNumber(step.substr(2));
      // Only the literal "@#0" names the root; "@#", "@#00" or "@#x" also read as 0 but find
      // nothing. Any other number is taken as a node number anywhere in the tree, whatever current
      // is.
      if (n == 0) return step == "@#0" ? 0 : -1;
      return n <= std::numeric_limits<std::int32_t>::max() && isLive(static_cast<std::int32_t>(n))
                 ? static_cast<std::int32_t>(n)
                 : -1;
    }
    if (step.size() == 1) return -1;
    const std::int64_t n = readStepNumber(step.substr(1));
    // Before the first step only k = 1 matches, and it means the root, so "@1/@2" is the root's
    // second child.
    if (!children) return n == 1 ? 0 : -1;
    if (n < 1 || n > static_cast<std::int64_t>(children->size())) return -1;
    return (*children)[static_cast<std::size_t>(n) - 1];
  }
  if (step.empty()) return -1;
  if (!children) {
    const XmlNode* root = node(0);
    return root && root->name == step ? 0 : -1;
  }
  // The first child with exactly that name wins; its later namesakes are reachable only by "@k".
  for (std::int32_t child : *children) {
    if (child > 0 && static_cast<std::size_t>(child) <= m_nodes.size() &&
        m_nodes[static_cast<std::size_t>(child) - 1].name == step) {
      return child;
    }
  }
  return -1;
}

std::int32_t XmlTree::findNode(std::string_view path) const {
  std::int32_t current = -1;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view step = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::int32_t next = resolveStep(current, step);
    if (next == -1) return -1;
    // resolveStep answers 0 for the root; turning it into m_root gives the next step a real node
    // number to take children from.
    current = next == 0 ? m_root : next;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // An empty path never enters the loop, so current stays -1; "a/" stops after "a" because nothing
  // follows the slash.
  return isLive(current) ? current : -1;
}

bool XmlTree::findNodeRecord(std::string_view path, XmlNode& record) const {
  // These two are cleared before the lookup, so on failure record keeps its old name and text but
  // has no attributes or children.
  record.attributes.clear();
  record.children.clear();
  const XmlNode* found = node(findNode(path));
  if (!found) return false;
  record = *found;
  return true;
}

std::string XmlTree::nodePath(std::int32_t n) const {
  if (n == 0 || (n == m_root && isLive(n))) return "@1";
  if (!isLive(n)) return {};
  std::vector<std::size_t> positions;
  std::int32_t current = n;
  while (current != m_root) {
    // A chain longer than the tree means the links are broken: no path.
    if (positions.size() > m_nodes.size()) return {};
    const std::int32_t parent = m_nodes[static_cast<std::size_t>(current) - 1].parent;
    // A node with parent 0 that is not the root, such as a second top-level element, gets no path.
    if (parent <= 0 || static_cast<std::size_t>(parent) > m_nodes.size()) return {};
    const auto& siblings = m_nodes[static_cast<std::size_t>(parent) - 1].children;
    std::size_t position = 0;
    while (position < siblings.size() && siblings[position] != current) ++position;
    if (position == siblings.size()) return {};
    // Positions are 1-based and gathered from n upward, then written in reverse: the 3rd child of
    // the root's 2nd child gives "@1/@2/@3".
    positions.push_back(position + 1);
    current = parent;
  }
  std::string path = "@1";
  for (auto it = positions.rbegin(); it != positions.rend(); ++it)
    path.append("/@").append(std::to_string(*it));
  return path;
}

}  // namespace tessaly
