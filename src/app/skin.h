#pragma once

class QApplication;
class QColor;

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

// The palette's links reach at least this contrast against the text
// background (the ratio of relative luminances, 1 to 21), whatever the shift.
inline constexpr double kReadableContrast = 4.5;

// Applies the shifted palette to `app`.
void applySkin(QApplication& app, SkinShift shift);

// The contrast ratio of two colours, 1 (alike) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace tessaly
