#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tessaly {

// The window shows QStrings; the core keeps GBK. These are the only bridges.
QString fromGbk(std::string_view gbk);
std::string toGbk(const QString& text);

// The window's own texts are UTF-8 literals in the source.
inline QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace tessaly
