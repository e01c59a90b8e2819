#pragma once

#include <QPixmap>
#include <QSize>

namespace tessaly {

// The program's pictures, drawn rather than stored: the seven toolbar
// buttons (1..7), the page banners and the splash picture.
enum class Banner { start, single, list, shop, settings, help };

QPixmap toolbarPicture(int button, QSize size);
QPixmap bannerPicture(Banner banner, QSize size);
QPixmap splashPicture(QSize size);
QPixmap programIcon();

}  // namespace tessaly
