/*
 * Runs Startup against a fresh home folder in the temporary directory, where the maker's server is
 * either the sandbox or an address nothing listens on, and watches its finished signal through a
 * QSignalSpy. Success must bring up a visible main window with no message; failure must show one
 * box and leave mainWindow() null. FailureBoxAnswerer polls for the modal box named
 * startupFailure, records its text, its buttons and whether finished had already fired, and then
 * clicks a chosen button. This lets the tests check that start-up waits for the answer and loads
 * again on 重试.
 */
#include "app/startup.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "gui/window_fixture.h"
#include "settings/host_config.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

enum class Maker { sandbox, unreachable };

struct StartupCase {
  const char* label;
  Maker maker;
  bool localCredentials;  // options/app3.xml with one set
  bool starts;
};

class StartupTest : public ::testing::TestWithParam<StartupCase> {
 protected:
  void SetUp() override {
    // The process id and the case label keep parallel runs and separate cases out of each other's
    // folders; remove_all clears anything left over from an earlier run.
    m_home = std::filesystem::temp_directory_path() /
             ("tessaly-gui-startup-" + std::to_string(::getpid()) + "-" + GetParam().label);
    std::filesystem::remove_all(m_home);
    std::filesystem::create_directories(m_home);
  }
  void TearDown() override { std::filesystem::remove_all(m_home); }

  std::filesystem::path m_home;
};

// Start-up reaches a visible main window with credential sets from the
// maker's server or from a local file, and ends with the message otherwise.
TEST_P(StartupTest, StartsOrEndsWithTheMessage) {
  const StartupCase& c = GetParam();
  if (c.maker == Maker::sandbox) {
    ASSERT_TRUE(sandbox().writeHome(m_home));
  } else {
    HostConfig hosts;
    hosts.maker = "127.0.0.1:1";  // nothing listens there
    ASSERT_TRUE(saveHostConfig(m_home, hosts));
  }
  if (c.localCredentials) {
    std::ofstream(m_home / "options" / "app3.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<apps><app appkey=\"k1\" appsecret=\"s1\" /></apps>\n";
  }
  // The answerer exists before begin() so that it records a box shown at any point during
  // start-up.
  ModalAnswerer answerer;
  Startup startup(m_home);
  // The spy is attached before begin() so that an early emission of finished is still counted.
  QSignalSpy finished(&startup, &Startup::finished);

  startup.begin();

  // wait returns false after 30 seconds with no emission, which fails the test instead of letting
  // it hang.
  ASSERT_TRUE(finished.wait(30000));
  ASSERT_EQ(finished.count(), 1);
  // The first argument of the single emission tells whether start-up succeeded.
  EXPECT_EQ(finished.at(0).at(0).toBool(), c.starts);
  if (c.starts) {
    ASSERT_NE(startup.mainWindow(), nullptr);
    EXPECT_TRUE(startup.mainWindow()->isVisible());
    EXPECT_TRUE(answerer.boxes().empty());
  } else {
    EXPECT_EQ(startup.mainWindow(), nullptr);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].title, qs("提示"));
    EXPECT_EQ(answerer.boxes()[0].text, qs("预定信息 加载失败，请重新启动--"));
  }
}

const StartupCase kStarts[] = {
    {"sets_from_the_maker", Maker::sandbox, false, true},
    {"sets_from_the_local_file", Maker::unreachable, true, true},
};

INSTANTIATE_TEST_SUITE_P(Startup, StartupTest, ::testing::ValuesIn(kStarts),
                         testing_support::CaseName());

// What the start-up failure's message box showed, and whether start-up had
// ended on its own while it was open.
struct FailureBox {
  QString text;
  QStringList buttons;
  bool endedWhileOpen = false;
};

// Answers each start-up failure box: `beforeAnswer` runs first, then the
// button captioned `answer(n)` is clicked (n counts the boxes from 0).
class FailureBoxAnswerer {
 public:
  FailureBoxAnswerer(const QSignalSpy& finished, std::function<QString(int)> answer,
                     std::function<void(int)> beforeAnswer = {})
      : m_finished(finished), m_answer(std::move(answer)), m_before(std::move(beforeAnswer)) {
    // The timer checks every 20 ms; using the timer as the connection's context means no call
    // reaches this object once the timer is destroyed along with it.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
    m_timer.start(20);
  }
  const std::vector<FailureBox>& boxes() const { return m_boxes; }

 private:
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // m_handled is a QPointer, so it becomes null when a handled box is destroyed, and a later box
    // at the same address is not mistaken for one already answered.
    if (!box || box == m_handled || box->objectName() != QStringLiteral("startupFailure")) return;
    m_handled = box;
    // endedWhileOpen is read before any answer is given, so it shows whether finished fired while
    // the box was still waiting.
    FailureBox seen{box->text(), {}, !m_finished.isEmpty()};
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    m_boxes.push_back(seen);
    const int n = static_cast<int>(m_boxes.size()) - 1;
    if (m_before) m_before(n);
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == m_answer(n)) return button->click();
    }
    // If no button matches, the box is rejected so that it closes and start-up is not left blocked
    // behind it.
    ADD_FAILURE() << "no button " << m_answer(n).toStdString();
    box->reject();
  }

  // Only a reference is kept, so the spy has to outlive the answerer, as both tests ensure by
  // declaring the spy first.
  const QSignalSpy& m_finished;
  std::function<QString(int)> m_answer;
  std::function<void(int)> m_before;
  QTimer m_timer;
  QPointer<QMessageBox> m_handled;
  std::vector<FailureBox> m_boxes;
};

class StartupFailureTest : public StartupTest {};

// Without credential sets the box names the maker's server and why it gave
// none, offers 重试 and 退出, and waits for the answer: 退出 ends start-up.
TEST_P(StartupFailureTest, NamesTheServerAndWhyAndEndsOnlyOnExit) {
  HostConfig hosts;
  hosts.maker = "127.0.0.1:1";  // nothing listens there
  ASSERT_TRUE(saveHostConfig(m_home, hosts));
  Startup startup(m_home);
  QSignalSpy finished(&startup, &Startup::finished);
  bool endedWhileWaiting = false;
  FailureBoxAnswerer answerer(
      finished, [](int) { return qs("退出"); },
      [&](int) {
        // qWait keeps the event loop turning for 500 ms while the box is open, so a start-up that
        // did not wait for the answer would emit finished during this time.
        QTest::qWait(500);
        endedWhileWaiting = !finished.isEmpty();
      });

  startup.begin();

  ASSERT_TRUE(finished.wait(30000));
  ASSERT_EQ(finished.count(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_EQ(startup.mainWindow(), nullptr);
  ASSERT_EQ(answerer.boxes().size(), 1u);
  const FailureBox& box = answerer.boxes()[0];
  EXPECT_FALSE(box.endedWhileOpen || endedWhileWaiting) << "start-up must wait for the answer";
  EXPECT_EQ(box.buttons, (QStringList{qs("重试"), qs("退出")}));
  EXPECT_TRUE(box.text.startsWith(qs("预定信息 加载失败：无法连接服务器：http://127.0.0.1:1/")))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(qs("请确认服务器已开启"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(qs("（详情："))) << box.text.toStdString();
}

// 重试 loads again: with the server back, the program starts.
TEST_P(StartupFailureTest, RetryOnceTheServerIsBackStarts) {
  HostConfig hosts;
  hosts.maker = "127.0.0.1:1";
  ASSERT_TRUE(saveHostConfig(m_home, hosts));
  Startup startup(m_home);
  QSignalSpy finished(&startup, &Startup::finished);
  FailureBoxAnswerer answerer(
      finished, [](int) { return qs("重试"); },
      [this](int n) {
        // The sandbox is written only before the second box is answered, so the first 重试 fails
        // again and the second succeeds; that is why exactly two boxes are expected.
        if (n == 1) {
          ASSERT_TRUE(sandbox().writeHome(m_home));
        }
      });

  startup.begin();

  // The longer wait allows for two failed loads before the successful one.
  ASSERT_TRUE(finished.wait(60000));
  ASSERT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  ASSERT_NE(startup.mainWindow(), nullptr);
  EXPECT_TRUE(startup.mainWindow()->isVisible());
  EXPECT_EQ(answerer.boxes().size(), 2u);
}

// The single case only supplies a label for the home folder that StartupTest's SetUp creates; its
// other fields are not read by these tests.
INSTANTIATE_TEST_SUITE_P(Startup, StartupFailureTest,
                         ::testing::Values(StartupCase{"failure", Maker::unreachable, false,
                                                       false}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
