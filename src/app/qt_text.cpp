/*
 * Converts between GBK and QString by way of UTF-8.
 */
#include "app/qt_text.h"

#include "text/code_page.h"

namespace tessaly {

QString fromGbk(std::string_view gbk) { return QString::fromStdString(gbkToUtf8(gbk)); }

std::string toGbk(const QString& text) { return utf8ToGbk(text.toStdString()); }

}  // namespace tessaly
