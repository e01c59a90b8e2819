#pragma once

#include <string>

namespace tessaly {

class XmlDocument;

// True when the gateway refused the call: the document element of the
// loaded answer has a child "msg" with a non-empty text.
bool isErrorAnswer(const XmlDocument& answer);

// The gateway's own words about a refusal, as the answer carries them (texts
// of the loaded document, GBK); each is empty when the answer lacks it.
struct GatewayRefusal {
  std::string code;
  std::string msg;
  std::string subCode;
  std::string subMsg;

  friend bool operator==(const GatewayRefusal&, const GatewayRefusal&) = default;
};

GatewayRefusal gatewayRefusal(const XmlDocument& answer);

}  // namespace tessaly
