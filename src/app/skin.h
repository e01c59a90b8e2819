#pragma once

class QApplication;

namespace tessaly {

// The window's colours: a base palette shifted by hue (degrees), saturation
// and brightness (percent points), as the three colour sliders set them.
struct SkinShift {
  int hue = 0;
  int saturation = 0;
  int brightness = 0;

  friend bool operator==(const SkinShift&, const SkinShift&) = default;
};

// The shift applied at start-up.
inline constexpr SkinShift kStartupSkin{180, -14, 10};

void applySkin(QApplication& app, SkinShift shift);

}  // namespace tessaly
