#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "copy/item_record.h"
#include "copy/package_row.h"
#include "shared/package_format.h"

namespace tessaly {

// Writes one item's package row in marker form, ending in "\r\n", or says
// which values do not fit their columns (see copy/package_row.h).
using PackageRowWriter = PackageRow (*)(const ItemRecord& record, const RowContext& context);

// Everything that differs between package formats, one layout per format.
// A run takes its format once when it starts and every part of the run
// asks that format's layout, so a package never mixes two formats.
struct PackageLayout {
  PackageFormat format;
  std::string header;  // GBK header lines, each ending in "\r\n"
  PackageRowWriter writer;
  // The codes of the record's picture list: a main picture's entry is its
  // name, mainPictureCode, its 0-based index and ":|;"; a sale-property
  // picture's entry is its name, propertyPictureCode, its properties and
  // "|;".
  std::string_view mainPictureCode;
  std::string_view propertyPictureCode;
  // The freight-payer column for the answer's "seller" and "buyer".
  std::string_view sellerPaysCode;
  std::string_view buyerPaysCode;
  // Where a row's fields stand, as the row writer lays them out: the count
  // and the 0-based columns of the picture list and the description.
  std::size_t columns;
  std::size_t pictureColumn;
  std::size_t descriptionColumn;
  std::size_t numIdColumn;  // the item id

  // The item's package row, its freight payer coded as this format codes
  // it. `mallHost` is the item-detail host of the item link, for a format
  // whose rows carry one.
  PackageRow row(const ItemRecord& record, std::string_view mallHost) const;
  // The freight-payer column for the answer's value: "seller" and "buyer"
  // as this format codes them, "" as "0", anything else unchanged (for the
  // row to refuse).
  std::string freightPayerCode(std::string_view payer) const;
};

const PackageLayout& packageLayout(PackageFormat format);

}  // namespace tessaly
