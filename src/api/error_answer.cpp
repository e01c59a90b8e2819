/*
 * Reads a loaded gateway answer: a non-empty msg marks a refusal; four child texts describe it.
 */
#include "api/error_answer.h"

#include "xml/xml_document.h"

namespace tessaly {

bool isErrorAnswer(const XmlDocument& answer) { return !answer.text("@1/msg").empty(); }

GatewayRefusal gatewayRefusal(const XmlDocument& answer) {
  return {answer.text("@1/code"), answer.text("@1/msg"), answer.text("@1/sub_code"),
          answer.text("@1/sub_msg")};
}

}  // namespace tessaly
