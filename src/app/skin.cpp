#include "app/skin.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace tessaly {
namespace {

// The unshifted skin: a warm orange accent on light panels, over the
// style's own palette. Not over a default QPalette: that is a copy of the
// application's palette, already shifted, so every shift would add to the
// ones before it in the roles set here.
QPalette basePalette(const QStyle* style) {
  QPalette palette = style ? style->standardPalette()
                           : QPalette(QColor(0xEE, 0xD8, 0xC2), QColor(0xF6, 0xEE, 0xE6));
  palette.setColor(QPalette::Window, QColor(0xF6, 0xEE, 0xE6));
  palette.setColor(QPalette::WindowText, QColor(0x33, 0x24, 0x18));
  palette.setColor(QPalette::Base, QColor(0xFF, 0xFC, 0xF8));
  palette.setColor(QPalette::AlternateBase, QColor(0xF9, 0xF0, 0xE6));
  palette.setColor(QPalette::Text, QColor(0x26, 0x1A, 0x10));
  palette.setColor(QPalette::Button, QColor(0xEE, 0xD8, 0xC2));
  palette.setColor(QPalette::ButtonText, QColor(0x33, 0x24, 0x18));
  palette.setColor(QPalette::Highlight, QColor(0xE0, 0x7A, 0x2E));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Light, QColor(0xFF, 0xF6, 0xEE));
  palette.setColor(QPalette::Mid, QColor(0xC8, 0xA8, 0x8A));
  palette.setColor(QPalette::Dark, QColor(0x8A, 0x66, 0x48));
  // Links in a dark shade of the accent, so they shift with the rest.
  palette.setColor(QPalette::Link, QColor(0x9A, 0x48, 0x0C));
  palette.setColor(QPalette::LinkVisited, QColor(0x7A, 0x36, 0x5E));
  // Disabled controls keep faded text, so a disabled button looks disabled.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(0xA8, 0x98, 0x8A));
  }
  return palette;
}

QColor shifted(const QColor& color, SkinShift shift) {
  int h, s, v, a;
  color.getHsv(&h, &s, &v, &a);
  if (h < 0) h = 0;  // achromatic colours keep hue 0; only their brightness moves
  h = ((h + shift.hue) % 360 + 360) % 360;
  s = std::clamp(s + shift.saturation * 255 / 100, 0, 255);
  v = std::clamp(v + shift.brightness * 255 / 100, 0, 255);
  return QColor::fromHsv(h, s, v, a);
}

double relativeLuminance(const QColor& color) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}

// `color` moved step by step towards black (or, on a dark `base`, towards
// white) until it reads on `base` as well as body text must. Below a
// luminance of 0.18 white gives the greater contrast, above it black.
QColor readableOn(QColor color, const QColor& base) {
  const int target = relativeLuminance(base) > 0.18 ? 0 : 255;
  const auto towards = [target](int channel) { return channel + (target - channel) * 15 / 100; };
  for (int step = 0; step < 40 && contrastRatio(color, base) < kReadableContrast; ++step) {
    color = QColor(towards(color.red()), towards(color.green()), towards(color.blue()));
  }
  return color;
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void applySkin(QApplication& app, SkinShift shift) {
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  if (fusion) app.setStyle(fusion);
  QPalette palette = basePalette(fusion);
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      palette.setColor(g, r, shifted(palette.color(g, r), shift));
    }
    // A shift can turn the links light (the start-up skin turns them from
    // brown to yellow): they are brought back to a readable shade.
    const auto g = static_cast<QPalette::ColorGroup>(group);
    for (const auto role : {QPalette::Link, QPalette::LinkVisited}) {
      palette.setColor(g, role,
                       readableOn(palette.color(g, role), palette.color(g, QPalette::Base)));
    }
  }
  app.setPalette(palette);
}

}  // namespace tessaly
