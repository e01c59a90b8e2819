#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "app/completion_window.h"
#include "app/skin.h"
#include "gui/window_fixture.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

using CloseBoxTest = WindowTest;

// The close box never ends the program: the window goes to the tray, or,
// where there is no tray (as on the offscreen platform), is minimized.
TEST_F(CloseBoxTest, CloseBoxKeepsTheProgramRunning) {
  EXPECT_FALSE(window().close());
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    EXPECT_FALSE(window().isVisible());
  } else {
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(waitFor([&] { return window().isMinimized(); }));
  }
}

struct ExitCase {
  const char* label;
  const char* button;  // object name in the confirmation
  bool ends;
};

class ExitConfirmationTest : public WindowTest, public ::testing::WithParamInterface<ExitCase> {};

// "退出系统" asks first; only "确 定" ends the event loop.
TEST_P(ExitConfirmationTest, ToolbarExitAsksFirst) {
  const ExitCase& c = GetParam();
  QString title, question;
  QSize size;
  QStringList captions;
  bool answered = false;
  m_answerer.onOtherDialog = [&](QWidget* dialog) {
    title = dialog->windowTitle();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) question = label->text();
    }
    size = dialog->size();
    for (const char* name : {"exitOk", "exitCancel"}) {
      if (auto* b = dialog->findChild<QPushButton*>(qs(name))) captions << b->text();
    }
    auto* button = dialog->findChild<QPushButton*>(qs(c.button));
    ASSERT_NE(button, nullptr);
    answered = true;
    QTest::mouseClick(button, Qt::LeftButton);
  };
  QTimer::singleShot(0, &window(), [this] { clickToolbar(7); });
  // Still running after the answer: end the loop with a code of our own.
  QObject guard;  // the fallback must not outlive this test
  QTimer::singleShot(3000, &guard, [] { QApplication::exit(99); });

  const int code = QApplication::exec();

  EXPECT_TRUE(answered);
  EXPECT_EQ(code, c.ends ? 0 : 99);
  EXPECT_EQ(title, qs("退出程序？"));
  EXPECT_EQ(question, qs("你是否确定退出程序！"));
  EXPECT_EQ(size, QSize(273, 163));
  EXPECT_EQ(captions, (QStringList{qs("确 定"), qs("取 消")}));
}

const ExitCase kExits[] = {
    {"confirm", "exitOk", true},
    {"cancel", "exitCancel", false},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, ExitConfirmationTest, ::testing::ValuesIn(kExits),
                         testing_support::CaseName());

using CompletionWindowTest = WindowTest;

QStringList labelTexts(const QWidget* window) {
  QStringList texts;
  for (const QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

TEST_F(CompletionWindowTest, TotalsButtonShowsZerosAtTheLowerRight) {
  clickToolbar(2);
  click("pms");
  CompletionWindow* shown = nullptr;
  ASSERT_TRUE(waitFor([&] {
    shown = window().findChild<CompletionWindow*>();
    return shown && shown->isVisible();
  }));
  EXPECT_EQ(shown->windowTitle(), qs("复制完成！"));
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(labelTexts(shown), (QStringList{qs("复制已经完成：\r\n"), qs("下载总数： 0"),
                                            qs("成功下载： 0"), qs("下载失败： 0")}));
  EXPECT_EQ(shown->size(), QSize(212, 148));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(shown->pos(),
            QPoint(screen.width() - shown->width() - 10, screen.height() - shown->height() - 30));

  // Pressing it again replaces the window rather than stacking a second one.
  click("pms");
  ASSERT_TRUE(waitFor([&] { return window().findChildren<CompletionWindow*>().size() == 1; }));
}

using SkinSliderTest = WindowTest;

QPalette paletteOf(SkinShift shift) {
  applySkin(*qApp, shift);
  return QApplication::palette();
}

// Releasing a slider takes only that slider's value anew; the start-up shift
// is not among the sliders' values.
TEST_F(SkinSliderTest, ReleasedSliderSetsTheColoursFromTheSliderValues) {
  struct Step {
    const char* slider;
    int position;
    SkinShift expected;
  };
  const Step steps[] = {
      {"滑块条2", 101, {0, 0, 0}},
      {"滑块条1", 191, {10, 0, 0}},
      {"滑块条3", 91, {10, 0, -10}},
  };
  for (const Step& step : steps) {
    auto* slider = control<QSlider>(step.slider);
    ASSERT_NE(slider, nullptr) << step.slider;
    slider->setValue(step.position);
    Q_EMIT slider->sliderReleased();
    const QPalette shown = QApplication::palette();
    EXPECT_EQ(shown, paletteOf(step.expected)) << step.slider;
    EXPECT_NE(shown, paletteOf(kStartupSkin)) << step.slider;
  }
  applySkin(*qApp, kStartupSkin);
}

TEST_F(SkinSliderTest, DisabledTextStaysDistinctUnderTheStartupSkin) {
  const QPalette palette = paletteOf(kStartupSkin);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role))
        << role;
  }
}

TEST(ContrastRatioTest, KnownPairs) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::yellow, Qt::white), 1.07, 0.01);
}

// Links on the help and news pages read on their background under the
// start-up skin (which would turn plain blue links yellow) and under the
// sliders' extremes.
TEST_F(SkinSliderTest, LinksStayReadableUnderEveryShift) {
  const SkinShift shifts[] = {kStartupSkin,   {0, 0, 0},      {180, 100, 100}, {-180, -100, -100},
                              {60, 100, 100}, {-120, 0, 100}, {90, -100, 0}};
  for (const SkinShift& shift : shifts) {
    const QPalette palette = paletteOf(shift);
    for (const auto role : {QPalette::Link, QPalette::LinkVisited}) {
      EXPECT_GE(contrastRatio(palette.color(role), palette.color(QPalette::Base)),
                kReadableContrast)
          << shift.hue << "/" << shift.saturation << "/" << shift.brightness << " role " << role;
    }
  }
  applySkin(*qApp, kStartupSkin);
}

}  // namespace
}  // namespace tessaly::gui_test
