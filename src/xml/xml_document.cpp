/*
 * A path-addressed layer over a node tree (m_tree). Each reader or editor resolves its path with
 * findNode to a node number, checks that number or the record that node or mutableNode gives for
 * it, and then reads or changes that record. A path that finds nothing makes readers answer false,
 * "" or 0 and makes editors answer false without changing anything. Attribute lookups by name stop
 * at the first match. Because addAttribute appends without checking, later attributes with the
 * same name cannot be reached by name.
 */
#include "xml/xml_document.h"

#include <algorithm>
#include <utility>

#include "shared/pending_file.h"

namespace tessaly {
namespace {

// A linear scan in stored order that returns the first attribute whose name matches exactly, or
// null.
const XmlAttribute* firstAttribute(const XmlNode& record, std::string_view name) {
  for (const XmlAttribute& attribute : record.attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

// Reuses the const scan. The const_cast only removes the constness that std::as_const added,
// because the record passed in is itself mutable.
XmlAttribute* firstAttribute(XmlNode& record, std::string_view name) {
  return const_cast<XmlAttribute*>(firstAttribute(std::as_const(record), name));
}

}  // namespace

// Callers treat a null answer as a path that finds nothing.
XmlNode* XmlDocument::findMutable(std::string_view path) {
  return m_tree.mutableNode(m_tree.findNode(path));
}

XmlAttribute* XmlDocument::findAttribute(std::string_view path, std::string_view name) {
  XmlNode* found = findMutable(path);
  return found ? firstAttribute(*found, name) : nullptr;
}

// Refuses an empty name and one that starts with '@', '<' or white space, so "@id" or " root"
// returns false. Otherwise it calls createNode without a parent and names record 0, the root that
// tryRootName reads.
bool XmlDocument::create(std::string_view rootName) {
  if (rootName.empty()) return false;
  const char first = rootName.front();
  if (first == '@' || first == '<' || first == ' ' || first == '\t' || first == '\r' ||
      first == '\n')
    return false;
  m_tree.createNode();
  m_tree.mutableNode(0)->name.assign(rootName);
  return true;
}

bool XmlDocument::loadBytes(std::string_view bytes, int forceUtf8, int quoteAwareSplit) {
  return m_tree.load(bytes, forceUtf8, quoteAwareSplit);
}

// True only when writeWholeFile reports ok for the bytes of toXmlBytes.
bool XmlDocument::saveFile(const std::filesystem::path& fileName) const {
  return writeWholeFile(fileName, toXmlBytes()).ok();
}

void XmlDocument::clear() { m_tree.clear(); }

bool XmlDocument::tryRootName(std::string& name) const {
  const XmlNode* root = m_tree.node(0);
  // Sets the out value to "" when there is no root, so it never keeps a stale name.
  name = root ? root->name : std::string();
  return root != nullptr;
}

bool XmlDocument::tryChildCount(std::string_view path, std::int32_t& count) const {
  const XmlNode* found = m_tree.node(m_tree.findNode(path));
  count = found ? static_cast<std::int32_t>(found->children.size()) : 0;
  return found != nullptr;
}

bool XmlDocument::childNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const XmlNode* found = m_tree.node(m_tree.findNode(path));
  if (!found) return false;
  for (std::int32_t child : found->children) {
    // A child number always has a record, live or deleted.
    const XmlNode* record = m_tree.node(child);
    // Falls back to m_nodes[child - 1] when node() gives null, so a child number of 5 reads
    // m_nodes[4].
    names.push_back(record ? record->name
                           : m_tree.m_nodes[static_cast<std::size_t>(child) - 1].name);
  }
  return true;
}

std::string XmlDocument::text(std::string_view path) const {
  const XmlNode* found = m_tree.node(m_tree.findNode(path));
  return found ? found->text : std::string();
}

bool XmlDocument::attributeNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const XmlNode* found = m_tree.node(m_tree.findNode(path));
  if (!found) return false;
  for (const XmlAttribute& attribute : found->attributes) names.push_back(attribute.name);
  return true;
}

bool XmlDocument::tryAttribute(std::string_view path, std::string_view name,
                               std::string& value) const {
  const XmlNode* found = m_tree.node(m_tree.findNode(path));
  const XmlAttribute* attribute = found ? firstAttribute(*found, name) : nullptr;
  if (!attribute) return false;
  value = attribute->value;
  return true;
}

// Unlike create, it does not check the new name. The child is created first and only then given
// its name and text through setNode.
bool XmlDocument::addChild(std::string_view path, std::string_view name, std::string_view text) {
  const std::int32_t parent = m_tree.findNode(path);
  if (parent < 0) return false;
  const std::int32_t child = m_tree.createNode(parent);
  XmlNodeChange change;
  change.name = std::string(name);
  change.text = std::string(text);
  m_tree.setNode(child, change);
  return true;
}

bool XmlDocument::addAttribute(std::string_view path, std::string_view name,
                               std::string_view value) {
  XmlNode* found = findMutable(path);
  if (!found) return false;
  // Appends even when an attribute of that name already exists.
  found->attributes.push_back({std::string(name), std::string(value)});
  return true;
}

bool XmlDocument::removeElement(std::string_view path) {
  const std::int32_t found = m_tree.findNode(path);
  if (found < 0) return false;
  m_tree.removeNode(found);
  return true;
}

bool XmlDocument::removeAttribute(std::string_view path, std::string_view name) {
  XmlNode* found = findMutable(path);
  if (!found) return false;
  const XmlAttribute* attribute = firstAttribute(*found, name);
  if (!attribute) return false;
  // Turns the found pointer into a position, so the third attribute gives an offset of 2 for
  // erase. Only that first match is removed.
  found->attributes.erase(found->attributes.begin() + (attribute - found->attributes.data()));
  return true;
}

bool XmlDocument::renameElement(std::string_view path, std::string_view newName) {
  XmlNode* found = findMutable(path);
  if (!found) return false;
  found->name.assign(newName);
  return true;
}

bool XmlDocument::setText(std::string_view path, std::string_view text) {
  XmlNode* found = findMutable(path);
  if (!found) return false;
  found->text.assign(text);
  return true;
}

bool XmlDocument::renameAttribute(std::string_view path, std::string_view name,
                                  std::string_view newName) {
  // Renames only the first attribute called `name`. A duplicate with that name stays as it was.
  XmlAttribute* attribute = findAttribute(path, name);
  if (attribute) attribute->name.assign(newName);
  return attribute != nullptr;
}

bool XmlDocument::setAttribute(std::string_view path, std::string_view name,
                               std::string_view value) {
  // Changes only the first match. Unlike addAttribute, it never creates a missing attribute.
  XmlAttribute* attribute = findAttribute(path, name);
  if (attribute) attribute->value.assign(value);
  return attribute != nullptr;
}

std::string XmlDocument::rootName(bool* found) const {
  std::string name;
  const bool has = tryRootName(name);
  if (found) *found = has;
  return name;
}

std::int32_t XmlDocument::childCount(std::string_view path, bool* found) const {
  std::int32_t count = 0;
  const bool has = tryChildCount(path, count);
  if (found) *found = has;
  return count;
}

std::int32_t XmlDocument::attributeCount(std::string_view path, bool* found) const {
  // Reads the record directly, with no try helper. Presence goes to `found` when that pointer is
  // given.
  const XmlNode* record = m_tree.node(m_tree.findNode(path));
  if (found) *found = record != nullptr;
  return record ? static_cast<std::int32_t>(record->attributes.size()) : 0;
}

std::string XmlDocument::toXmlBytes() const { return m_tree.toXml(); }

}  // namespace tessaly
