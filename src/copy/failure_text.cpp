#include "copy/failure_text.h"

namespace tessaly {
namespace {

bool isFileKind(FailureKind kind) {
  return kind == FailureKind::diskFull || kind == FailureKind::readOnly;
}

}  // namespace

Failure noTitleFailure() { return {FailureKind::noTitle}; }

Failure pictureFailure(const PictureFailure& failure) {
  // A file that could not be written is named by its path, a picture that
  // did not come by its address.
  if (isFileKind(failure.kind) || failure.address.empty())
    return {failure.kind, failure.path, failure.reason};
  return {failure.kind, failure.address, failure.reason, failure.status};
}

}  // namespace tessaly
