#pragma once

#include <string>

#include "api/item_query.h"
#include "copy/item_images.h"

namespace tessaly {

// What failed for an item, in GBK, as one text each for the failure report.

// Why an item query gave no item: the gateway's code, msg and sub_msg for
// a refusal, the transfer's reason when no answer came.
std::string queryFailureText(const ItemQueryResult& asked);
// An answer that was no refusal but held no title.
std::string noTitleText();
// A picture's address, the file it was meant for and why it is missing.
std::string pictureFailureText(const PictureFailure& failure);

}  // namespace tessaly
