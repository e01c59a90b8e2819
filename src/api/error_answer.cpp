#include "api/error_answer.h"

#include "xml/xml_document.h"

namespace tessaly {

bool isErrorAnswer(const XmlDocument& answer) { return !answer.text("@1/msg").empty(); }

}  // namespace tessaly
