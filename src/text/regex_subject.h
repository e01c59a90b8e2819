#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace tessaly {

// A GBK text taken in once for pattern matching: its UTF-8 form, on which
// matching runs, and the marks that take UTF-8 offsets back to the GBK text.
// Build one per page and run every pattern of the page over it
// (RegexMatcher::execute), so the page is converted once.
//
// Copies share the same forms, which never change: copies may be used on
// several threads, and match lists keep the text alive after the subject
// itself is gone.
class RegexSubject {
 public:
  // Offsets are kept in 32 bits: a text this long or longer is not taken in
  // (tooLarge) and no pattern is run over it.
  static constexpr std::size_t kMaxSize = 0xFFFFFFFFu / 3;

  RegexSubject();  // the empty text
  explicit RegexSubject(std::string_view gbk);

  std::string_view gbk() const;
  std::string_view utf8() const;
  const std::vector<CodePageMark>& marks() const;
  bool tooLarge() const;

 private:
  struct Forms;
  const Forms& forms() const;

  std::shared_ptr<const Forms> m_forms;  // null for the empty text
};

}  // namespace tessaly
