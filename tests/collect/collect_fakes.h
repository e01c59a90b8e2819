#pragma once

#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "collect/collect_front_end.h"
#include "collect/page_fetch.h"
#include "text/code_page.h"

namespace tessaly::testing_support {

// A front end that remembers everything collection asked of it.
class RecordingFrontEnd : public CollectFrontEnd {
 public:
  void setAddButtonEnabled(bool enabled) override {
    std::lock_guard lock(m_mutex);
    buttonStates.push_back(enabled);
  }
  void setItemCount(std::size_t count) override {
    std::lock_guard lock(m_mutex);
    itemCounts.push_back(count);
  }
  void showProgress(const CollectProgress& progress) override {
    std::lock_guard lock(m_mutex);
    progresses.push_back(progress);
  }
  void showMessage(const std::string& title, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    messages.push_back({gbkToUtf8(title), gbkToUtf8(text)});
  }

  void setListName(const std::string& name) override {
    std::lock_guard lock(m_mutex);
    listNames.push_back(gbkToUtf8(name));
  }

  struct Message {
    std::string title;  // UTF-8
    std::string text;   // UTF-8
  };

  std::vector<bool> buttonStates;
  std::vector<std::size_t> itemCounts;
  std::vector<CollectProgress> progresses;
  std::vector<Message> messages;
  std::vector<std::string> listNames;  // UTF-8

 private:
  mutable std::mutex m_mutex;
};

// An address box that holds its text.
class TextAddressBox : public AddressBoxControl {
 public:
  std::string text() const override { return m_text; }
  void setText(const std::string& text) override { m_text = text; }

 private:
  std::string m_text;
};

// Pages by address; an unknown address gives an empty body like a failed
// fetch. Records every address asked for.
class PageTable {
 public:
  void set(const std::string& address, const std::string& body) {
    std::lock_guard lock(m_mutex);
    m_pages[address] = body;
  }
  std::vector<std::string> requested() const {
    std::lock_guard lock(m_mutex);
    return m_requested;
  }
  PageFetch fetch() {
    return [this](const std::string& address, std::stop_token) {
      std::lock_guard lock(m_mutex);
      m_requested.push_back(address);
      auto it = m_pages.find(address);
      return it == m_pages.end() ? std::string() : it->second;
    };
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_pages;
  std::vector<std::string> m_requested;
};

// GBK from a UTF-8 literal, for fixtures.
inline std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8); }

}  // namespace tessaly::testing_support
