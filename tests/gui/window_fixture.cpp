/*
 * Builds the GUI test fixture: one sandbox server shared by the whole test program and started on
 * first use, a fresh home folder per test named after the process id and the test, and a main
 * window built from that home's host configuration and the sandbox's credentials. ModalAnswerer
 * polls every 10 ms for the active modal widget and answers each one once: message boxes from a
 * queue of captions, file dialogs from a queue of file names, and others through onOtherDialog.
 * Answers must be queued before the click that opens the modal, since they are given on the timer
 * while the test waits in an event loop.
 */
#include "gui/window_fixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly::gui_test {

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// qWaitFor keeps processing events between checks, so the answerer's timer and the window's own
// work go on while a test waits.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

ModalAnswerer::ModalAnswerer() {
  m_timer.setInterval(10);
  connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
  m_timer.start();
}

bool ModalAnswerer::sawText(const QString& text) const {
  for (const Box& box : m_boxes) {
    if (box.text == text) return true;
  }
  return false;
}

void ModalAnswerer::look() {
  QWidget* modal = QApplication::activeModalWidget();
  // m_handled is a QPointer and goes null when that widget is destroyed; until then an open modal
  // is answered only once, not on every tick.
  if (!modal || modal == m_handled) return;
  m_handled = modal;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    Box seen{box->windowTitle(), box->text(), {}};
    // The default button is the fallback; a queued caption found among the buttons replaces it.
    QAbstractButton* answer = box->defaultButton();
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons << button->text();
      if (!m_buttons.empty() && button->text() == m_buttons.front()) answer = button;
    }
    if (!m_buttons.empty()) {
      // A queued caption is used up only when this box has it; otherwise it stays queued for a
      // later box and the failure is reported.
      if (seen.buttons.contains(m_buttons.front())) {
        m_buttons.pop_front();
      } else {
        ADD_FAILURE() << "no button " << m_buttons.front().toStdString() << " in "
                      << seen.text.toStdString();
      }
    }
    m_boxes.push_back(seen);
    // With no default and no match the first button is pressed; a box with no buttons is accepted.
    if (!answer && !box->buttons().isEmpty()) answer = box->buttons().first();
    if (answer) {
      answer->click();
    } else {
      box->accept();
    }
  } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    ++m_fileDialogs;
    std::optional<QString> file;
    // An empty queue and a queued nullopt both cancel the dialog.
    if (!m_files.empty()) {
      file = m_files.front();
      m_files.pop_front();
    }
    if (file) {
      // selectFile leaves the name box as it is while that has the keyboard
      // focus, and the dialog then has no file to accept.
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      dialog->selectFile(*file);
      static_cast<QDialog*>(dialog)->accept();
      // Still visible after accept means the dialog did not take the file; rejecting it keeps the
      // test from hanging on it.
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the file dialog did not take " << file->toStdString();
        dialog->reject();
      }
    } else {
      dialog->reject();
    }
  } else if (onOtherDialog) {
    onOtherDialog(modal);
  }
}

SandboxServer& sandbox() {
  // A start failure is reported only on the first call; later calls return the same server.
  static SandboxServer* server = [] {
    auto* s = new SandboxServer;  // lives until the test program ends
    if (!s->start()) ADD_FAILURE() << "sandbox did not start: " << s->errorText();
    return s;
  }();
  return *server;
}

CredentialList sandboxCredentials() {
  std::vector<CredentialSet> sets;
  for (const SandboxCredential& c : sandbox().credentials())
    sets.push_back({c.appKey, c.appSecret});
  return CredentialList(std::move(sets));
}

void WindowTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Parameterized names contain '/', e.g. "Choices/ResumeChoiceTest" and
  // "StoppedRunIsContinuedRestartedOrLeftAlone/resume" become
  // "Choices-ResumeChoiceTest-StoppedRunIsContinuedRestartedOrLeftAlone-resume", a single folder
  // name.
  for (char& c : name) {
    if (c == '/') c = '-';
  }
  m_home = std::filesystem::temp_directory_path() /
           ("tessaly-gui-" + std::to_string(::getpid()) + "-" + name);
  // Clears anything left by an earlier test with the same process id and name.
  std::filesystem::remove_all(m_home);
  std::filesystem::create_directories(m_home);
  ASSERT_TRUE(sandbox().writeHome(m_home));
  openWindow();
}

void WindowTest::TearDown() {
  // The window goes first so it no longer uses the folder being removed; removal errors are
  // ignored.
  m_window.reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_home, ignored);
}

MainWindow& WindowTest::openWindow() {
  // The old window is destroyed before the new one is built on the same home.
  m_window.reset();
  m_window = std::make_unique<MainWindow>(
      StartupData{m_home, loadHostConfig(m_home), sandboxCredentials()});
  m_window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  return *m_window;
}

void WindowTest::click(const char* utf8Name) {
  auto* button = control<QAbstractButton>(utf8Name);
  ASSERT_NE(button, nullptr) << utf8Name;
  ASSERT_TRUE(button->isVisible()) << utf8Name;
  QTest::mouseClick(button, Qt::LeftButton);
}

void WindowTest::clickToolbar(int k) {
  static const char* const names[] = {"开始页面", "单个采集", "列表采集", "店铺采集",
                                      "下载配置", "使用帮助", "退出系统"};
  // k counts from 1, so valid values are 1 to 7; 7 clicks "退出系统".
  click(names[k - 1]);
}

QString WindowTest::homeText(const std::string& relative) const {
  std::filesystem::path path = relative.empty() ? m_home : m_home / pathFromUtf8(relative);
  // make_preferred turns separators into the system's, matching what the window displays.
  return QString::fromStdU16String(path.make_preferred().u16string());
}

std::string readFileUtf8(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The whole file is read as raw bytes and converted from GBK.
  return gbkToUtf8(bytes);
}

}  // namespace tessaly::gui_test
