#pragma once

#include <QTextBrowser>
#include <string>
#include <thread>

namespace tessaly {

// A page of the maker's server (news, help) shown in the window. The page is
// fetched on a thread of its own so the window never waits on the network;
// an unreachable server shows a short notice instead.
class RemotePage : public QTextBrowser {
  Q_OBJECT

 public:
  explicit RemotePage(QWidget* parent = nullptr);
  ~RemotePage() override;

  // Fetches `address` (empty: no server configured) and shows it.
  void load(const std::string& address);

 private:
  void show(const std::string& html);

  std::jthread m_fetcher;
};

}  // namespace tessaly
