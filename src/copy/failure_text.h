#pragma once

#include "copy/picture_log.h"
#include "shared/failure_kind.h"

namespace tessaly {

// What failed for an item, as the failures the user is told of.

// An answer that was no refusal but held no title.
Failure noTitleFailure();
// A picture's address (or the file it was meant for) and why it is missing.
Failure pictureFailure(const PictureFailure& failure);

}  // namespace tessaly
