#include "text/regex_subject.h"

namespace tessaly {

struct RegexSubject::Forms {
  std::string gbk;
  std::string utf8;
  std::vector<CodePageMark> marks;
  bool tooLarge = false;
};

RegexSubject::RegexSubject() = default;

RegexSubject::RegexSubject(std::string_view gbk) {
  if (gbk.empty()) return;
  auto taken = std::make_shared<Forms>();
  if (gbk.size() >= kMaxSize) {
    taken->tooLarge = true;
  } else {
    taken->gbk.assign(gbk);
    taken->utf8 = gbkToUtf8(gbk, taken->marks);
  }
  m_forms = std::move(taken);
}

const RegexSubject::Forms& RegexSubject::forms() const {
  static const Forms empty;
  return m_forms ? *m_forms : empty;
}

std::string_view RegexSubject::gbk() const { return forms().gbk; }
std::string_view RegexSubject::utf8() const { return forms().utf8; }
const std::vector<CodePageMark>& RegexSubject::marks() const { return forms().marks; }
bool RegexSubject::tooLarge() const { return forms().tooLarge; }

}  // namespace tessaly
