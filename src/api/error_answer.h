#pragma once

namespace tessaly {

class XmlDocument;

// True when the gateway refused the call: the document element of the
// loaded answer has a child "msg" with a non-empty text.
bool isErrorAnswer(const XmlDocument& answer);

}  // namespace tessaly
