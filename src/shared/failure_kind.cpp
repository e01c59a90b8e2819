/*
 * Turns a FailureKind into the user's words and builds whole failure messages from a Failure. All
 * texts sit in one table of UTF-8 strings; the Chinese functions convert them to GBK, while the
 * English ones convert the GBK `where` and `detail` to UTF-8. Also sorts system file error codes
 * into disk-full, read-only or other, and tells whether a kind means the host was never reached.
 */
#include "shared/failure_kind.h"

#include <array>

#include "text/code_page.h"

namespace tessaly {
namespace {

// The user's words for each kind (UTF-8): what failed and what to do.
struct KindWords {
  FailureKind kind;
  const char* chinese;
  const char* chineseAdvice;
  const char* english;
  const char* englishAdvice;
};

// Lookup matches by kind, not position; the row for other must stay last, as it is the fallback
// for a value that names no row.
constexpr std::array kWords{
    KindWords{
        FailureKind::connectionRefused, "无法连接服务器",
        "请确认服务器已开启、地址和端口正确后重试", "connection refused",
        "check that the server is running and its address and port are right, then try again"},
    KindWords{FailureKind::nameNotResolved, "找不到服务器", "请检查网络连接和服务器名称",
              "host name not found", "check the network connection and the server's name"},
    KindWords{FailureKind::timedOut, "连接超时", "网络或服务器太慢，请稍后重试", "timed out",
              "the network or the server is too slow; try again later"},
    KindWords{FailureKind::connectionLost, "连接中断", "服务器中途断开了连接，请稍后重试",
              "connection lost", "the server broke off the connection; try again later"},
    KindWords{FailureKind::tooSlow, "传输太慢", "网络太慢，请稍后重试", "transfer too slow",
              "the line is too slow; try again later"},
    KindWords{FailureKind::httpStatus, "服务器返回错误",
              "地址可能已失效，或服务器出了问题，请稍后重试", "the server answered with an error",
              "the address may be gone or the server in trouble; try again later"},
    KindWords{FailureKind::tls, "安全连接失败", "请检查系统时间和证书设置",
              "secure connection failed", "check the system clock and the certificates"},
    KindWords{FailureKind::tooLarge, "数据过大", "已放弃，请手动处理这个宝贝", "answer too large",
              "abandoned; handle this item by hand"},
    KindWords{FailureKind::notPicture, "下载的不是图片", "图片地址可能已失效", "not a picture",
              "the picture's address may be gone"},
    KindWords{FailureKind::emptyPicture, "图片为空", "服务器没有发回图片内容，请稍后重试",
              "empty picture", "the server sent no bytes of the picture; try again later"},
    KindWords{FailureKind::diskFull, "磁盘已满", "请清理磁盘空间，或换一个保存位置", "disk full",
              "free some space on the disk or save elsewhere"},
    KindWords{FailureKind::readOnly, "无法写入文件（只读或没有权限）", "请换一个可以写入的保存位置",
              "cannot write (read-only or no permission)", "choose a folder you can write to"},
    KindWords{
        FailureKind::gatewayRefused, "接口拒绝查询",
        "App参数可能失效或调用太频繁，请暂停五分钟后继续", "the gateway refused the query",
        "the credential sets may be invalid or used too often; pause five minutes, then go on"},
    KindWords{FailureKind::noCredentials, "没有可用的App参数",
              "请检查 options/app3.xml，或 options/hosts.ini 中的 maker 服务器",
              "no credential set",
              "check options/app3.xml, or the maker server in options/hosts.ini"},
    KindWords{FailureKind::notAnItemId, "宝贝ID不是数字", "请检查列表中的宝贝ID",
              "the item id is not a number", "check the item ids in the list"},
    KindWords{FailureKind::noTitle, "接口应答中没有宝贝标题", "宝贝可能已下架",
              "the answer holds no item title", "the item may have been taken down"},
    KindWords{FailureKind::valueRefused, "宝贝的内容无法写入数据包", "请按详情修改后重试",
              "a value does not fit the package", "see the detail, mend it and try again"},
    KindWords{FailureKind::packageProblem, "数据包检查未通过", "请按详情修改后重试",
              "the package check failed", "see the detail, mend it and try again"},
    KindWords{FailureKind::hostDown, "未复制：接口服务器无法连接，复制已提前结束",
              "服务器恢复后用失败列表再复制一次", "not tried: the gateway could not be reached",
              "copy the failed list again once the server is back"},
    KindWords{FailureKind::settingRefused, "设置无法使用", "请按详情修改后重试",
              "a setting cannot be used", "see the detail, mend it and try again"},
    KindWords{FailureKind::stopped, "已停止", "需要时请重新开始", "stopped",
              "start again when needed"},
    KindWords{FailureKind::other, "出错", "请查看详情", "failed", "see the detail"},
};

// A linear search over the table; a value with no row, such as a number outside the enum, gets the
// words of other.
const KindWords& wordsOf(FailureKind kind) {
  for (const KindWords& words : kWords) {
    if (words.kind == kind) return words;
  }
  return kWords.back();
}

std::string statusText(const Failure& failure) {
  // Only httpStatus with a nonzero status adds a suffix: status 404 gives " (HTTP 404)", anything
  // else gives "". The suffix is ASCII, so it goes unconverted into both the GBK and the UTF-8
  // text.
  const bool named = failure.kind == FailureKind::httpStatus && failure.status != 0;
  return named ? " (HTTP " + std::to_string(failure.status) + ")" : "";
}

}  // namespace

std::string chineseKindText(FailureKind kind) { return utf8ToGbk(wordsOf(kind).chinese); }

std::string englishKindText(FailureKind kind) { return wordsOf(kind).english; }

// Order: kind text, status, "：" and where, "。" and advice, then the detail in brackets; where and
// detail are already GBK, and an empty one is left out with its punctuation. timedOut at
// "gw.localhost:80" with no detail gives 连接超时：gw.localhost:80。网络或服务器太慢，请稍后重试.
std::string chineseFailureText(const Failure& failure) {
  const KindWords& words = wordsOf(failure.kind);
  std::string text = utf8ToGbk(words.chinese) + statusText(failure);
  if (!failure.where.empty()) text += utf8ToGbk("：") + failure.where;
  text += utf8ToGbk("。") + utf8ToGbk(words.chineseAdvice);
  if (!failure.detail.empty()) text += utf8ToGbk("（详情：") + failure.detail + utf8ToGbk("）");
  return text;
}

// Same order with ASCII punctuation; only where and detail need converting from GBK.
std::string englishFailureText(const Failure& failure) {
  const KindWords& words = wordsOf(failure.kind);
  std::string text = words.english + statusText(failure);
  if (!failure.where.empty()) text += ": " + gbkToUtf8(failure.where);
  text += "; " + std::string(words.englishAdvice);
  if (!failure.detail.empty()) text += " (detail: " + gbkToUtf8(failure.detail) + ")";
  return text;
}

// timedOut and connectionLost do not count, as a connection may have been made.
bool isConnectFailure(FailureKind kind) {
  return kind == FailureKind::connectionRefused || kind == FailureKind::nameNotResolved;
}

// ENOSPC and EFBIG give diskFull; EROFS, EACCES and EPERM give readOnly; any other code gives
// other.
FailureKind fileFailureKind(const std::error_code& code) {
  if (code == std::errc::no_space_on_device || code == std::errc::file_too_large)
    return FailureKind::diskFull;
  if (code == std::errc::read_only_file_system || code == std::errc::permission_denied ||
      code == std::errc::operation_not_permitted)
    return FailureKind::readOnly;
  return FailureKind::other;
}

}  // namespace tessaly
