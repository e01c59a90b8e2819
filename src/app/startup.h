#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <thread>

#include "api/startup_loader.h"
#include "app/main_window.h"

namespace tessaly {

class SplashWindow;

// The start-up sequence behind the splash: the skin, the credential sets
// (fetched off the window's thread so the splash keeps painting), then the
// main window. Without credential sets a message names the server and the
// reason and offers to load them again ("重试") or to end ("退出").
class Startup : public QObject {
  Q_OBJECT

 public:
  explicit Startup(std::filesystem::path home);
  ~Startup() override;

  void begin();
  MainWindow* mainWindow() const { return m_window.get(); }

 Q_SIGNALS:
  // Start-up is over: true with a visible main window, false when the
  // program must end (the user has been told why).
  void finished(bool started);

 private:
  // Loads the credential sets off the window's thread.
  void load();
  void startupLoaded(StartupConfig config);
  // The start-up failure's message box; true when the user chose "重试".
  bool askToRetry(const StartupConfig& config);

  std::filesystem::path m_home;
  std::unique_ptr<SplashWindow> m_splash;
  std::unique_ptr<MainWindow> m_window;
  std::jthread m_loader;
};

}  // namespace tessaly
