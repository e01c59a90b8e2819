/*
 * Makes OpenedUrls Qt's URL handler for http, https and file while it lives: handlers are set in
 * the constructor and removed in the destructor, so opened addresses reach its open slot.
 */
#include "gui/opened_urls.h"

#include <QDesktopServices>

namespace tessaly::gui_test {
namespace {

const char* const kSchemes[] = {"http", "https", "file"};

}  // namespace

OpenedUrls::OpenedUrls() {
  for (const char* scheme : kSchemes)
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedUrls::~OpenedUrls() {
  for (const char* scheme : kSchemes)
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace tessaly::gui_test
