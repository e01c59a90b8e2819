/*
 * Shows a server page fetched on a jthread, handing the result back to the widget through a queued
 * call.
 */
#include "app/remote_page.h"

#include <QMetaObject>
#include <QPointer>

#include "app/qt_text.h"
#include "net/web_client.h"

namespace tessaly {

RemotePage::RemotePage(QWidget* parent) : QTextBrowser(parent) { setOpenExternalLinks(true); }

// Stops and waits for the fetch before the widget goes away.
RemotePage::~RemotePage() {
  m_fetcher.request_stop();
  if (m_fetcher.joinable()) m_fetcher.join();
}

void RemotePage::load(const std::string& address) {
  if (address.empty()) {
    show({});
    return;
  }
  setPlainText(text("正在加载……"));
  // self turns null if the page is destroyed, so a late result is dropped.
  QPointer<RemotePage> self(this);
  // Assigning a new jthread asks the previous fetch to stop and joins it first.
  m_fetcher = std::jthread([self, address](std::stop_token stop) {
    std::string html = fetch(address, {}, stop);
    if (stop.stop_requested()) return;
    // Queued, so show runs on the page's own thread. An empty answer shows the notice.
    QMetaObject::invokeMethod(
        self,
        [self, html = std::move(html)] {
          if (self) self->show(html);
        },
        Qt::QueuedConnection);
  });
}

void RemotePage::show(const std::string& html) {
  if (html.empty()) {
    setPlainText(text("页面无法加载：服务器没有应答。"));
    return;
  }
  // The maker's pages are GBK like every other page of the marketplace.
  setHtml(fromGbk(html));
}

}  // namespace tessaly
