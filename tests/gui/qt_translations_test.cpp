#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include "gui/window_fixture.h"

namespace tessaly::gui_test {
namespace {

// Qt's own buttons speak Chinese once its translations are loaded, as the
// program loads them at start.
TEST(QtTranslationsTest, StandardDialogButtonsReadChinese) {
#ifdef _WIN32
  // The test program has no translations/ beside it; the bundle does.
  GTEST_SKIP() << "Qt's translations ship only in the Windows bundle";
#endif
  QTranslator* translator = installQtTranslations(*qApp);
  ASSERT_NE(translator, nullptr) << "no qtbase_zh_CN.qm (Debian: qt6-translations-l10n)";
  const QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Save | QDialogButtonBox::Open);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), qs("取消"));
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), qs("保存"));
  EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), qs("打开"));
  QCoreApplication::removeTranslator(translator);
  delete translator;
  // Without it, Qt's English: the Chinese above came from the translator.
  const QDialogButtonBox english(QDialogButtonBox::Cancel);
  EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), qs("Cancel"));
}

}  // namespace
}  // namespace tessaly::gui_test
