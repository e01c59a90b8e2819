#pragma once

#include <string>

#include "api/item_query.h"
#include "copy/picture_log.h"
#include "shared/failure_kind.h"

namespace tessaly {

// What failed for an item, as the failures the user is told of.

// Why an item query to `gateway` gave no item: the gateway's code, msg and
// sub_msg for a refusal, the transfer's reason when no answer came.
Failure queryFailure(const ItemQueryResult& asked, const std::string& gateway);
// An answer that was no refusal but held no title.
Failure noTitleFailure();
// A picture's address (or the file it was meant for) and why it is missing.
Failure pictureFailure(const PictureFailure& failure);

}  // namespace tessaly
