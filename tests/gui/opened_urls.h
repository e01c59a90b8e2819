#pragma once

#include <QObject>
#include <QUrl>
#include <vector>

namespace tessaly::gui_test {

// Takes the place of the system's browser and file openers while it lives:
// every address the program asks the system to open for http, https or file
// is recorded instead.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  OpenedUrls();
  ~OpenedUrls() override;

  const std::vector<QUrl>& urls() const { return m_urls; }

 public Q_SLOTS:
  void open(const QUrl& url) { m_urls.push_back(url); }

 private:
  std::vector<QUrl> m_urls;
};

}  // namespace tessaly::gui_test
