/*
 * Moves the options page's controls into copy option values, and judges a page by running the
 * usual option check over values built from the page alone.
 */
#include "copy/options_from_settings.h"

namespace tessaly {

void applySettingsControls(const SettingsControls& controls, const SettingsNumbers& numbers,
                           CopyOptionValues& values) {
  values.downloadDescPictures = controls.downloadDescPictures;
  values.taobaoPicturesOnly = controls.taobaoPicturesOnly;
  values.priceAdjust = controls.priceAdjust;
  values.pricePercent = controls.pricePercent;
  values.priceDecimals = controls.priceDecimals;
  values.uniformStock = controls.uniformStock;
  values.stockValue = controls.stockValue;
  for (std::size_t i = 0; i < values.replacements.size(); ++i) {
    values.replacements[i] = {controls.findTexts[i], controls.replaceTexts[i]};
  }
  // Any other stored number leaves the failure mode the values already had.
  if (numbers.pictureFailureMode >= 1 && numbers.pictureFailureMode <= 3) {
    values.pictureFailureMode = static_cast<PictureFailureMode>(numbers.pictureFailureMode);
  }
  if (numbers.packageFormat) values.packageFormat = *numbers.packageFormat;
}

Result<void> checkSettingsControls(const SettingsControls& controls) {
  CopyOptionValues values;
  // The numbers passed are empty and the values start fresh, so only the controls decide the
  // answer.
  applySettingsControls(controls, {}, values);
  return checkCopyOptions(MemoryCopyOptions(std::move(values)));
}

}  // namespace tessaly
