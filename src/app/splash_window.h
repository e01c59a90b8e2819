#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tessaly {

// The start-up splash: the program's picture, a status text and a progress
// bar (0..100).
class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  SplashWindow();

  void setStatus(const QString& status);
  void setProgress(int percent);

 private:
  QLabel* m_status;
  QProgressBar* m_progress;
};

}  // namespace tessaly
