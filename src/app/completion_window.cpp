/*
 * Builds the non-modal completion dialog from a CompletionTotals. It shows three count lines, up
 * to five failure reasons with their item counts from reasonCounts, the package path or its write
 * error, and the failure report paths. Its size grows from a base chosen by which paths are
 * present, and it is placed near the lower right of the primary screen. The dialog deletes itself
 * when closed.
 */
#include "app/completion_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/qt_text.h"
#include "copy/failure_report.h"

namespace tessaly {
namespace {

// Kinds of failure the window lists; the failure report names the rest.
constexpr std::size_t kMostReasonsShown = 5;

}  // namespace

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
  // The main reasons the items failed, one line each with its count.
  const std::vector<ReasonCount> reasons = reasonCounts(totals.failedItems);
  // Only the first kMostReasonsShown entries of reasonCounts are listed; with 8 kinds, 5 lines
  // appear.
  const std::size_t shownReasons = std::min<std::size_t>(reasons.size(), kMostReasonsShown);
  if (shownReasons > 0) {
    QStringList lines{text("失败原因：")};
    for (std::size_t i = 0; i < shownReasons; ++i) {
      lines << text("  %1：%2 个")
                   .arg(fromGbk(chineseKindText(reasons[i].kind)))
                   .arg(reasons[i].items);
    }
    auto* label = new QLabel(lines.join(QLatin1Char('\n')), this);
    label->setObjectName(QStringLiteral("failureReasons"));
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  // An empty package path leaves this line out. Otherwise the label shows the path when
  // packageWritten is true, or else the prefixed write error.
  if (!totals.packagePath.empty()) {
    const QString path = QString::fromStdU16String(totals.packagePath.u16string());
    auto* where = new QLabel(
        totals.packageWritten ? path : text("数据包未写入：") + fromGbk(totals.writeError), this);
    where->setObjectName(QStringLiteral("packagePath"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
  }
  // The failure report: which items failed and why, and the list to run again.
  for (const std::filesystem::path& report : {totals.failedListPath, totals.failedLogPath}) {
    // Empty report paths are skipped, so zero, one or two report lines can appear.
    if (report.empty()) continue;
    auto* label = new QLabel(QString::fromStdU16String(report.u16string()), this);
    label->setObjectName(QStringLiteral("failureReport"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  // The base size is 212 x 148 with no package path, 320 x 180 with a package path but no failure
  // log, and 320 x 240 with both.
  const QSize base = totals.packagePath.empty()     ? QSize(212, 148)
                     : totals.failedLogPath.empty() ? QSize(320, 180)
                                                    : QSize(320, 240);
  // The reason block adds its heading plus one line per reason. With 3 reasons that is 4 line
  // spacings of extra height and 60 pixels of extra width.
  const int reasonLines = shownReasons > 0 ? static_cast<int>(shownReasons) + 1 : 0;
  resize(base.width() + (reasonLines > 0 ? 60 : 0),
         base.height() + reasonLines * fontMetrics().lineSpacing());
  // Without a primary screen the window is not moved.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // The window is placed 10 pixels from the right edge and 30 pixels from the bottom of the
    // screen's full geometry.
    move(area.width() - width() - 10, area.height() - height() - 30);
  }
}

}  // namespace tessaly
