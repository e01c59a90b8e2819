#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <array>

namespace tessaly {

// The program's pictures, drawn rather than stored: the seven toolbar
// buttons (1..7), the page banners and the splash picture.
enum class Banner { start, single, list, shop, settings, help };

QPixmap toolbarPicture(int button, QSize size);
QPixmap bannerPicture(Banner banner, QSize size);
QPixmap splashPicture(QSize size);
// The program's picture, square, `side` pixels wide; drawn at each of the
// sizes desktops ask for, for the window, the tray and the desktop entry.
QPixmap programPicture(int side);
inline constexpr std::array<int, 7> kProgramIconSizes = {16, 24, 32, 48, 64, 128, 256};
QIcon programIcon();

}  // namespace tessaly
