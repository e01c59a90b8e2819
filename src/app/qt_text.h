#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tessaly {

// The window shows QStrings; the core keeps GBK. These are the only bridges.
QString fromGbk(std::string_view gbk);
std::string toGbk(const QString& text);

}  // namespace tessaly
