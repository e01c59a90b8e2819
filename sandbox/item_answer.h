#pragma once

#include <map>
#include <string>

#include "catalogue.h"

namespace tessaly {

// The taobao.item.get answer of one item, as GBK text with the encoding
// declared as utf-8 (the server converts the bytes before sending).
std::string itemAnswerXml(const CatalogueItem& item);

// Answers the gateway gives for a few item ids outside the catalogue, to
// exercise what the copy engine does with a broken answer:
//   610000009001  an empty body
//   610000009002  an HTML error page instead of XML
//   610000009003  an item answer without a title
//   610000009004  an item answer truncated in the middle
std::map<std::string, std::string> oddAnswers();

// An error_response; subCode and subMsg are left out when empty.
std::string errorAnswerXml(int code, const std::string& msg, const std::string& subCode = {},
                           const std::string& subMsg = {});

}  // namespace tessaly
