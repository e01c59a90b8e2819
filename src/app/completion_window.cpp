#include "app/completion_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/qt_text.h"

namespace tessaly {

CompletionWindow::CompletionWindow(const CompletionTotals& totals, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("CompletionWindow"));
  setWindowTitle(text("复制完成！"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(text("复制已经完成：\r\n"), this));
  const auto line = [&](const char* prefix, int value) {
    auto* label = new QLabel(text(prefix) + QString::number(value), this);
    layout->addWidget(label);
  };
  line("下载总数： ", totals.totalRows);
  line("成功下载： ", totals.successCount);
  line("下载失败： ", totals.failureCount);
  if (!totals.packagePath.empty()) {
    const QString path = QString::fromStdU16String(totals.packagePath.u16string());
    auto* where = new QLabel(
        totals.packageWritten ? path : text("数据包未写入：") + fromGbk(totals.writeError), this);
    where->setObjectName(QStringLiteral("packagePath"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
  }
  resize(totals.packagePath.empty() ? QSize(212, 148) : QSize(320, 180));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.width() - width() - 10, area.height() - height() - 30);
  }
}

}  // namespace tessaly
