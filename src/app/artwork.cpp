/*
 * Draws every picture with QPainter when asked instead of loading files. Toolbar pictures share a
 * rounded, gradient-filled tile laid out in a 100 by 100 unit box that is scaled to the requested
 * size, and drawSymbol adds the button's outline symbol on top. Banners fill a horizontal gradient
 * with diagonal stripes and the page title. The splash picture is the start banner with extra
 * text, and the program icon reuses toolbar picture 4 at each size in kProgramIconSizes.
 */
#include "app/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>

#include "app/qt_text.h"

namespace tessaly {
namespace {

const QColor kAccent(0xE0, 0x7A, 0x2E);
const QColor kInk(0x4A, 0x32, 0x20);

// Every picture starts fully transparent, so the corners outside the rounded tile stay
// see-through.
QPixmap blank(QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Each toolbar symbol in a 100 x 100 box.
void drawSymbol(QPainter& p, int button) {
  // Every symbol is stroked in the ink colour with a 7-unit pen and round caps, and nothing is
  // filled; drawPoint with this pen gives a round dot.
  p.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Buttons 1 to 6 have their own symbol; any other number, 7 included, gets the exit symbol.
  switch (button) {
    case 1:  // start page: a house
      p.drawPolyline(QPolygonF({{15, 50}, {50, 18}, {85, 50}}));
      p.drawRect(QRectF(27, 48, 46, 36));
      break;
    case 2:  // single item: one box
      p.drawRect(QRectF(28, 28, 44, 44));
      break;
    case 3:  // list: three lines with bullets
      for (int row = 0; row < 3; ++row) {
        p.drawPoint(QPointF(22, 28 + row * 22));
        p.drawLine(QPointF(36, 28 + row * 22), QPointF(82, 28 + row * 22));
      }
      break;
    case 4:  // shop: an awning over a counter
      p.drawLine(QPointF(16, 36), QPointF(84, 36));
      p.drawPolyline(QPolygonF({{22, 36}, {28, 16}, {72, 16}, {78, 36}}));
      p.drawRect(QRectF(24, 44, 52, 38));
      break;
    case 5:  // settings: a cog
      p.drawEllipse(QPointF(50, 50), 14, 14);
      for (int spoke = 0; spoke < 8; ++spoke) {
        p.save();
        p.translate(50, 50);
        p.rotate(spoke * 45);
        p.drawLine(QPointF(0, 24), QPointF(0, 34));
        p.restore();
      }
      break;
    case 6:  // help: a question mark in a ring
      p.drawEllipse(QPointF(50, 50), 34, 34);
      // Qt arc angles are in sixteenths of a degree: the arc starts at 180 degrees and sweeps 220
      // degrees clockwise to form the hook.
      p.drawArc(QRectF(38, 28, 24, 22), 180 * 16, -220 * 16);
      p.drawLine(QPointF(52, 50), QPointF(50, 60));
      p.drawPoint(QPointF(50, 72));
      break;
    default:  // exit: a power symbol
      // The 300-degree arc starts at 120 degrees and leaves a 60-degree gap at the top, where the
      // vertical line stands.
      p.drawArc(QRectF(20, 22, 60, 60), 120 * 16, 300 * 16);
      p.drawLine(QPointF(50, 14), QPointF(50, 48));
      break;
  }
}

}  // namespace

QPixmap toolbarPicture(int button, QSize size) {
  QPixmap pixmap = blank(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The picture uses the shorter side and is centred. For 64 x 32 the side is 32, so the box
  // shifts 16 pixels right and each unit becomes 0.32 pixels.
  const qreal side = std::min(size.width(), size.height());
  p.translate((size.width() - side) / 2, (size.height() - side) / 2);
  p.scale(side / 100.0, side / 100.0);
  QLinearGradient fill(0, 0, 0, 100);
  fill.setColorAt(0, QColor(0xFF, 0xF4, 0xE8));
  fill.setColorAt(1, QColor(0xF4, 0xC8, 0x9C));
  p.setPen(QPen(kAccent, 3));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(4, 4, 92, 92), 18, 18);
  drawSymbol(p, button);
  return pixmap;
}

QPixmap bannerPicture(Banner banner, QSize size) {
  static const std::array<const char*, 6> titles = {"Tessaly",  "单个采集", "列表采集",
                                                    "店铺采集", "下载配置", "使用帮助"};
  QPixmap pixmap = blank(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, size.width(), 0);
  fill.setColorAt(0, kAccent);
  fill.setColorAt(1, QColor(0xF6, 0xC0, 0x7A));
  p.fillRect(pixmap.rect(), fill);
  p.setPen(QColor(255, 255, 255, 60));
  // Stripes start one banner height left of the edge, so the first diagonal already reaches the
  // lower left corner; each runs up and right at 45 degrees, 24 pixels apart.
  for (int x = -size.height(); x < size.width(); x += 24) {
    p.drawLine(x, size.height(), x + size.height(), 0);
  }
  QFont font = p.font();
  // The title is two fifths of the banner height, for example 20 pixels on a 50-pixel banner, and
  // is drawn in the left third.
  font.setPixelSize(size.height() * 2 / 5);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(16, 0, size.width() / 3, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
             text(titles[static_cast<std::size_t>(banner)]));
  return pixmap;
}

QPixmap splashPicture(QSize size) {
  QPixmap pixmap = bannerPicture(Banner::start, size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(18);
  p.setFont(font);
  p.drawText(pixmap.rect().adjusted(16, 0, -16, -24), Qt::AlignBottom | Qt::AlignRight,
             QStringLiteral("V3.08"));
  return pixmap;
}

// The program picture is toolbar picture 4, drawn square at side by side pixels.
QPixmap programPicture(int side) { return toolbarPicture(4, QSize(side, side)); }

QIcon programIcon() {
  QIcon icon;
  // One drawn pixmap per listed size gives QIcon an exact picture to choose for each of those
  // sizes.
  for (int side : kProgramIconSizes) icon.addPixmap(programPicture(side));
  return icon;
}

}  // namespace tessaly
