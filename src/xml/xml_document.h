#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_tree.h"

namespace tessaly {

// An XML document queried by paths (see XmlTree for the path syntax), e.g.
// "item_get_response/item/title", "item_get_response/item/skus/@2/price",
// "@1/msg". A path that finds nothing answers "", 0 or false, and so does
// every query after a failed load (the document is then empty).
class XmlDocument {
 public:
  // Resets the document to one root element; refused when rootName is empty
  // or begins with "@", "<" or whitespace.
  bool create(std::string_view rootName);
  bool loadBytes(std::string_view bytes, int forceUtf8 = 0, int quoteAwareSplit = 0);
  // What every later load may make (XmlTree::setLoadLimits), and why the
  // last one failed.
  void setLoadLimits(const XmlLoadLimits& limits) { m_tree.setLoadLimits(limits); }
  XmlLoadFailure loadFailure() const { return m_tree.loadFailure(); }
  // Writes toXmlBytes() over the file (through a temporary file beside it).
  bool saveFile(const std::filesystem::path& fileName) const;
  void clear();

  bool tryRootName(std::string& name) const;
  bool tryChildCount(std::string_view path, std::int32_t& count) const;
  bool childNames(std::string_view path, std::vector<std::string>& names) const;
  std::string text(std::string_view path) const;
  bool attributeNames(std::string_view path, std::vector<std::string>& names) const;
  // The value of the first attribute of that name; value is untouched on false.
  bool tryAttribute(std::string_view path, std::string_view name, std::string& value) const;

  bool addChild(std::string_view path, std::string_view name, std::string_view text);
  bool addAttribute(std::string_view path, std::string_view name, std::string_view value);
  // True when the path finds an element; the root itself is never removed.
  bool removeElement(std::string_view path);
  bool removeAttribute(std::string_view path, std::string_view name);
  bool renameElement(std::string_view path, std::string_view newName);
  bool setText(std::string_view path, std::string_view text);
  bool renameAttribute(std::string_view path, std::string_view name, std::string_view newName);
  bool setAttribute(std::string_view path, std::string_view name, std::string_view value);

  std::string rootName(bool* found = nullptr) const;
  std::int32_t childCount(std::string_view path, bool* found = nullptr) const;
  std::int32_t attributeCount(std::string_view path, bool* found = nullptr) const;

  std::string toXmlBytes() const;
  XmlTree copyTree() const { return m_tree; }
  void assignTree(const XmlTree& tree) { m_tree = tree; }
  const XmlTree& tree() const { return m_tree; }

 private:
  XmlNode* findMutable(std::string_view path);
  XmlAttribute* findAttribute(std::string_view path, std::string_view name);

  XmlTree m_tree;
};

}  // namespace tessaly
