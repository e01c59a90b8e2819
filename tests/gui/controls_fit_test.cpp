#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <cstdio>

#include "gui/window_fixture.h"
#include "support/case_name.h"

namespace tessaly::gui_test {
namespace {

QString describe(const QWidget* widget) {
  return QStringLiteral("%1 \"%2\" %3,%4 %5x%6")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
      .arg(widget->x())
      .arg(widget->y())
      .arg(widget->width())
      .arg(widget->height());
}

// What is wrong with how `widget` is laid out, if anything: it must lie
// inside its parent, line edits and buttons with a caption must have the
// room their text needs, and a label the height of its (wrapped) text.
QStringList layoutFaults(const QWidget* widget) {
  QStringList faults;
  const QWidget* parent = widget->parentWidget();
  if (!parent->rect().contains(widget->geometry())) {
    faults << describe(widget) + QStringLiteral(" lies outside ") + describe(parent);
  }
  QSize needed;
  if (qobject_cast<const QLineEdit*>(widget)) {
    needed = QSize(0, widget->sizeHint().height());
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (!button->text().isEmpty()) needed = button->minimumSizeHint();
  } else if (qobject_cast<const QComboBox*>(widget)) {
    needed = widget->minimumSizeHint();
  } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    const int height = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                  : label->minimumSizeHint().height();
    needed = QSize(label->wordWrap() ? 0 : label->minimumSizeHint().width(), height);
  }
  if (widget->width() < needed.width() || widget->height() < needed.height()) {
    faults << describe(widget) +
                  QStringLiteral(" needs %1x%2").arg(needed.width()).arg(needed.height());
  }
  return faults;
}

class ControlsFitTest : public WindowTest {};

// Every page at the starting size: nothing clipped, nothing squeezed.
TEST_F(ControlsFitTest, EveryVisibleControlHasItsRoom) {
  std::printf("device pixel ratio %g\n", window().devicePixelRatioF());
  for (int page = 1; page <= 6; ++page) {
    clickToolbar(page);
    QTest::qWait(20);
    QStringList faults;
    for (const QWidget* widget : window().findChildren<QWidget*>()) {
      if (widget->isVisible() && !widget->isWindow()) faults << layoutFaults(widget);
    }
    EXPECT_TRUE(faults.isEmpty()) << "page " << page << ":\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
  }
}

struct ScaleCase {
  const char* label;
  const char* factor;
};

class ControlsFitAtScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// The scale factor is read once when the application starts, so each runs
// the check above in a test process of its own.
TEST_P(ControlsFitAtScaleTest, EveryVisibleControlHasItsRoom) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), qs(GetParam().factor));
  // The child runs its one case whole, whichever shard of the suite this is.
  environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
  environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ControlsFitTest.*")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("device pixel ratio ") + qs(GetParam().factor)))
      << output.toStdString();
}

const ScaleCase kScales[] = {{"100", "1"}, {"125", "1.25"}, {"150", "1.5"}};

INSTANTIATE_TEST_SUITE_P(MainWindow, ControlsFitAtScaleTest, ::testing::ValuesIn(kScales),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly::gui_test
