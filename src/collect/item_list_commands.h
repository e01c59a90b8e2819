#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"
#include "settings/host_config.h"
#include "shared/item_list.h"

namespace tessaly {

// Removes the rows at the selected indexes (in any order; repeats and
// indexes beyond the list are ignored). Rows are told apart by position, not
// by name: after a repeated intake several rows share a name.
void deleteSelectedRowsOf(ItemList& list, const std::vector<std::size_t>& selectedRows);

// "http://" + the example shop's host + "/?spm=2013.1.1000126.21.RMDUSH";
// empty when no example shop is configured.
std::string exampleShopAddress(const HostConfig& hosts);

// The example address that `mode` takes: the example item page, category
// page or shop; empty when none is configured, and for None.
std::string exampleAddress(const HostConfig& hosts, CollectMode mode);

// The commands on the item list. They run on the front end's thread; the
// front end does the dialogs, the clipboard and the system's open action.
class ItemListCommands {
 public:
  ItemListCommands(ItemList& list, CollectFrontEnd& frontEnd, HostConfig hosts,
                   std::filesystem::path programFolder);

  void deleteSelectedRows(const std::vector<std::size_t>& selectedRows);
  void clearList();

  // Column 2 or column 0 of the current row; empty without one.
  std::string itemAddress(std::optional<std::size_t> currentRow) const;
  std::string itemName(std::optional<std::size_t> currentRow) const;
  // Column 2 of the current row trimmed, when it is an http or https
  // address, the only kinds handed to the browser; empty otherwise.
  std::string webAddress(std::optional<std::size_t> currentRow) const;

  // Writes the list file chosen in the save dialog and says how it went. The
  // front end opens no dialog for an empty list (hasRows()).
  bool exportList(const std::filesystem::path& path);
  // Replaces the list by the rows of the file chosen in the open dialog; a
  // file that cannot be read leaves the list as it was and says why. Lines
  // that give no row (an id that is not all digits, a field holding "||")
  // are named by line number and id in the closing message; a row whose id
  // an earlier row holds is left out, and the message says how many were.
  bool importList(const std::filesystem::path& path);
  bool hasRows() const { return m_list.size() > 0; }

  // Writes "temp.xls" in the program folder for the front end to open;
  // nothing when it could not be written (the user was told why).
  std::optional<std::filesystem::path> writeSpreadsheet();

  // Puts the example address of `mode` into the address box; nothing when
  // there is none.
  void putExampleAddress(AddressBoxControl& addressBox, CollectMode mode);

 private:
  ItemList& m_list;
  CollectFrontEnd& m_frontEnd;
  HostConfig m_hosts;
  std::filesystem::path m_programFolder;
};

}  // namespace tessaly
