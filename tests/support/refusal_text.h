#pragma once

#include <string>

#include "shared/result.h"
#include "text/code_page.h"

namespace tessaly::testing_support {

// What a check of the user's choices says (UTF-8): "" when it passes,
// otherwise the refusal's whole text. A failure of another kind than a
// refused setting reads "not a refusal: …", so no expected text matches it.
inline std::string refusalText(const Result<void>& checked) {
  if (checked) return "";
  const Failure& failure = checked.failure();
  if (failure.kind != FailureKind::settingRefused)
    return "not a refusal: " + gbkToUtf8(failure.detail);
  return gbkToUtf8(failure.detail);
}

}  // namespace tessaly::testing_support
