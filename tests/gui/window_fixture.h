#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "sandbox/sandbox_server.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tessaly::gui_test {

QString qs(const char* utf8);

// Waits, letting events run, until `done` holds or `timeoutMs` passes.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// Answers modal windows while a test clicks: records the title, text and
// buttons of every message box and presses the button named next in a
// queue of button texts, or its default button, answers file dialogs
// from a queue of file names (nullopt cancels), and hands any other modal
// dialog to `onOtherDialog`.
class ModalAnswerer : public QObject {
 public:
  struct Box {
    QString title;
    QString text;
    QStringList buttons;
  };

  ModalAnswerer();

  void answerFileDialog(std::optional<QString> file) { m_files.push_back(std::move(file)); }
  void answerMessageBox(QString button) { m_buttons.push_back(std::move(button)); }
  std::function<void(QWidget*)> onOtherDialog;

  const std::vector<Box>& boxes() const { return m_boxes; }
  bool sawText(const QString& text) const;
  std::size_t fileDialogsAnswered() const { return m_fileDialogs; }

 private:
  void look();

  QTimer m_timer;
  std::vector<Box> m_boxes;
  std::deque<std::optional<QString>> m_files;
  std::deque<QString> m_buttons;
  std::size_t m_fileDialogs = 0;
  QPointer<QWidget> m_handled;
};

// One sandbox for the whole test program, started on first use.
SandboxServer& sandbox();
CredentialList sandboxCredentials();

// A fresh home folder per test with options/hosts.ini of the sandbox, and a
// main window built on it as start-up would build it.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A main window on the test's home (a second call gives a second window
  // on the same home, as a restart would).
  MainWindow& openWindow();
  MainWindow& window() { return *m_window; }

  template <typename Widget = QWidget>
  Widget* control(const char* utf8Name) {
    return m_window ? m_window->findChild<Widget*>(qs(utf8Name)) : nullptr;
  }
  // Clicks a named button of the window (it must be visible).
  void click(const char* utf8Name);
  // Shows toolbar page k by clicking its toolbar button.
  void clickToolbar(int k);

  std::filesystem::path home() const { return m_home; }
  // A path under the home folder as the window shows it: the system's separators.
  QString homeText(const std::string& relative = "") const;

  ModalAnswerer m_answerer;

 private:
  std::filesystem::path m_home;
  std::unique_ptr<MainWindow> m_window;
};

// The UTF-8 text of a GBK file.
std::string readFileUtf8(const std::filesystem::path& file);

}  // namespace tessaly::gui_test
