#pragma once

#include <string>

#include "catalogue.h"

namespace tessaly {

// The taobao.item.get answer of one item, as GBK text with the encoding
// declared as utf-8 (the server converts the bytes before sending).
std::string itemAnswerXml(const CatalogueItem& item);

// An error_response; subCode and subMsg are left out when empty.
std::string errorAnswerXml(int code, const std::string& msg, const std::string& subCode = {},
                           const std::string& subMsg = {});

}  // namespace tessaly
