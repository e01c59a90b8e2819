/*
 * A frameless splash window that stacks a fixed picture over a status line and a 0..100 progress
 * bar, centred on the primary screen. Callers change it only through setStatus and setProgress.
 */
#include "app/splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "app/artwork.h"
#include "app/qt_text.h"

namespace tessaly {

SplashWindow::SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashWindow"));
  // The height holds the 280-pixel picture, the 24-pixel bar, the 4-pixel bottom margin and two
  // 2-pixel gaps, which leaves 22 pixels for the status text.
  setFixedSize(460, 334);
  auto* picture = new QLabel(this);
  picture->setObjectName(text("图片框1"));
  picture->setPixmap(splashPicture(QSize(460, 280)));
  m_status = new QLabel(this);
  m_status->setObjectName(text("透明标签1"));
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(text("进度条1"));
  m_progress->setRange(0, 100);
  m_progress->setFixedSize(427, 24);
  m_progress->setTextVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(2);
  layout->addWidget(picture);
  layout->addWidget(m_status, 0, Qt::AlignHCenter);
  layout->addWidget(m_progress, 0, Qt::AlignHCenter);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Moving by the difference of the two centres puts the window's centre on the screen's centre.
    // Without a primary screen the window stays where the system places it.
    move(screen->geometry().center() - rect().center());
  }
}

void SplashWindow::setStatus(const QString& status) { m_status->setText(status); }

void SplashWindow::setProgress(int percent) { m_progress->setValue(percent); }

}  // namespace tessaly
