/*
 * Holds a table of 22 failure kinds, each with the text a test expects to find for it. Each row
 * links a short label, the `FailureKind` it names, the Chinese words and the English words. Tests
 * can walk the array to check every listed kind in one loop instead of writing one test per kind.
 */
#pragma once

#include "shared/failure_kind.h"

namespace tessaly::testing_support {

// The words a user must read for each kind of failure: in Chinese in the
// window and the operation log, in English on the command line (UTF-8).
struct FailureWords {
  // Lowercase letters and underscores only, which fits the way parameter rows in these tests are
  // labelled.
  const char* label;
  FailureKind kind;
  // Text that the Chinese outputs must contain for this kind.
  const char* chinese;
  // Text that the command line must contain for this kind.
  const char* english;
};

// One row per kind, and no kind appears twice. `other` comes last, with the broadest words.
inline constexpr FailureWords kFailureWords[] = {
    {"connection_refused", FailureKind::connectionRefused, "无法连接服务器", "connection refused"},
    {"name_not_resolved", FailureKind::nameNotResolved, "找不到服务器", "host name not found"},
    {"timed_out", FailureKind::timedOut, "连接超时", "timed out"},
    {"connection_lost", FailureKind::connectionLost, "连接中断", "connection lost"},
    {"too_slow", FailureKind::tooSlow, "传输太慢", "transfer too slow"},
    {"http_status", FailureKind::httpStatus, "服务器返回错误", "the server answered with an error"},
    {"tls", FailureKind::tls, "安全连接失败", "secure connection failed"},
    {"too_large", FailureKind::tooLarge, "数据过大", "answer too large"},
    {"not_a_picture", FailureKind::notPicture, "下载的不是图片", "not a picture"},
    {"empty_picture", FailureKind::emptyPicture, "图片为空", "empty picture"},
    {"disk_full", FailureKind::diskFull, "磁盘已满", "disk full"},
    {"read_only", FailureKind::readOnly, "无法写入文件（只读或没有权限）",
     "cannot write (read-only or no permission)"},
    {"gateway_refused", FailureKind::gatewayRefused, "接口拒绝查询",
     "the gateway refused the query"},
    {"no_credentials", FailureKind::noCredentials, "没有可用的App参数", "no credential set"},
    {"not_an_item_id", FailureKind::notAnItemId, "宝贝ID不是数字", "the item id is not a number"},
    {"no_title", FailureKind::noTitle, "接口应答中没有宝贝标题", "the answer holds no item title"},
    {"value_refused", FailureKind::valueRefused, "宝贝的内容无法写入数据包",
     "a value does not fit the package"},
    {"package_problem", FailureKind::packageProblem, "数据包检查未通过",
     "the package check failed"},
    {"host_down", FailureKind::hostDown, "未复制：接口服务器无法连接，复制已提前结束",
     "not tried: the gateway could not be reached"},
    {"setting_refused", FailureKind::settingRefused, "设置无法使用", "a setting cannot be used"},
    {"stopped", FailureKind::stopped, "已停止", "stopped"},
    {"other", FailureKind::other, "出错", "failed"},
};

}  // namespace tessaly::testing_support
