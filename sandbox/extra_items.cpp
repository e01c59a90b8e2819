/*
 * Loads extra item answers from a folder for the sandbox to serve. Each ITEMID.xml file is kept
 * whole under its id. Only its title and price are taken out into a catalogue item, with the title
 * converted to GBK to match the demo catalogue's texts. Files in an optional pictures subfolder
 * are kept by their path on the picture host. The first bad item file stops the load with a
 * message.
 */
#include "extra_items.h"

#include <fstream>
#include <sstream>

#include "text/code_page.h"

namespace tessaly {
namespace {

bool readWhole(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  // Only a read error counts as failure; an empty file gives empty bytes and true, and is then
  // rejected as not an item answer.
  return !in.bad();
}

std::string elementText(const std::string& xml, const std::string& name) {
  const std::string open = "<" + name + ">";
  const auto start = xml.find(open);
  if (start == std::string::npos) return {};
  const auto end = xml.find("</" + name + ">", start);
  if (end == std::string::npos) return {};
  // The first occurrence is taken, without nesting or attributes: "<title lang=...>" does not
  // match, and a missing element gives an empty string.
  return xml.substr(start + open.size(), end - start - open.size());
}

bool isItemId(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool loadExtraItems(const std::filesystem::path& folder, ExtraItems& extra, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    error = "extra items folder not found: " + folder.string();
    return false;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    const auto& path = entry.path();
    // Files that are not .xml are passed over quietly, but an .xml file whose stem is not all
    // digits stops the load.
    if (!entry.is_regular_file() || path.extension() != ".xml") continue;
    const std::string id = path.stem().string();
    std::string bytes;
    if (!isItemId(id)) {
      error = "extra item file is not named ITEMID.xml: " + path.string();
      return false;
    }
    if (!readWhole(path, bytes) || bytes.find("<item_get_response") == std::string::npos) {
      error = "not an item answer: " + path.string();
      return false;
    }
    CatalogueItem item;
    item.numIid = id;
    item.title = utf8ToGbk(elementText(bytes, "title"));
    // The price is kept as the text between the tags, with no check that it is a number.
    item.price = elementText(bytes, "price");
    extra.items.push_back(std::move(item));
    extra.answers[id] = std::move(bytes);
  }
  // A failure while listing the folder shows up only in `code` after the loop ends.
  if (code) {
    error = "cannot read " + folder.string() + ": " + code.message();
    return false;
  }
  const auto pictures = folder / "pictures";
  // A missing pictures folder is not an error, and a picture file that cannot be read is skipped.
  if (std::filesystem::is_directory(pictures, code)) {
    for (const auto& entry : std::filesystem::directory_iterator(pictures, code)) {
      std::string bytes;
      if (!entry.is_regular_file() || !readWhole(entry.path(), bytes)) continue;
      extra.pictures["/extra/" + entry.path().filename().string()] = std::move(bytes);
    }
  }
  return true;
}

}  // namespace tessaly
