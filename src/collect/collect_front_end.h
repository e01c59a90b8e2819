#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly {

// How far the page readers of the latest intake have come.
struct CollectProgress {
  int pagesRead = 0;               // pages finished by the readers, given up or not
  int pageTotal = 0;               // pages the latest intake found
  std::size_t itemsFound = 0;      // rows now in the whole list
  std::vector<int> pagesMissed{};  // pages given up so far, ascending
  std::size_t repeatsLeftOut = 0;  // items found that the list held already
};

// What collection asks of the window (or of the terminal, or of a test).
// Texts are GBK. Calls marked "any thread" come from page-reader or intake
// threads; a GUI forwards them to its own thread.
class CollectFrontEnd {
 public:
  virtual ~CollectFrontEnd() = default;

  // The "添加到列表" button: disabled while intake's first fetch runs. Any thread.
  virtual void setAddButtonEnabled(bool enabled) = 0;

  // The item count label (`透明标签4`): the row count as decimal text. Any thread.
  virtual void setItemCount(std::size_t count) = 0;

  // Reading progress after each page. Any thread.
  virtual void showProgress(const CollectProgress& progress) = 0;

  // A message box; an empty title means the box has no title of its own.
  virtual void showMessage(const std::string& title, const std::string& text) = 0;

  // The shop's name, from the title of the first page of a shop or list
  // intake that started its readers, for naming the package after it. Any
  // thread; a front end without use for it ignores it.
  virtual void setListName(const std::string& name) { static_cast<void>(name); }
};

// The text of the window's address box (`编辑框1`), GBK, read and written
// on the window's thread. Only the window has one; the command line hands
// its address to the intake directly.
class AddressBoxControl {
 public:
  virtual ~AddressBoxControl() = default;
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
};

}  // namespace tessaly
