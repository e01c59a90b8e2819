/*
 * Checks isErrorAnswer against a table of bodies, each loaded into a fresh XmlDocument before the
 * verdict is compared. The cases expect a refusal only when a msg element with text sits directly
 * under the document element, wherever it stands among its siblings. An empty msg, a msg one level
 * lower, an item answer, an empty body and plain text all count as no refusal.
 */
#include "api/error_answer.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "xml/xml_document.h"

namespace tessaly {
namespace {

struct AnswerCase {
  const char* label;
  std::string body;
  bool refused;
};

class IsErrorAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(IsErrorAnswerTest, RefusalHasAMessageUnderTheDocumentElement) {
  XmlDocument answer;
  answer.loadBytes(GetParam().body);
  EXPECT_EQ(isErrorAnswer(answer), GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsErrorAnswerTest,
    testing::Values(
        AnswerCase{"refusal",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><error_response><code>7</code>"
                   "<msg>App Call Limited</msg></error_response>",
                   true},
        AnswerCase{"message as first child", "<error_response><msg>x</msg></error_response>", true},
        AnswerCase{"item answer",
                   "<item_get_response><item><title>T</title></item></item_get_response>", false},
        AnswerCase{"empty message", "<error_response><msg></msg></error_response>", false},
        AnswerCase{"message deeper down", "<r><item><msg>x</msg></item></r>", false},
        AnswerCase{"empty body", "", false}, AnswerCase{"not xml", "Service Unavailable", false}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
