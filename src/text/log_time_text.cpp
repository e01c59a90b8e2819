/*
 * Builds the GBK time text at the head of operation-log lines from a LocalTime; the unit
 * characters are converted from UTF-8 once, on first use.
 */
#include "text/log_time_text.h"

#include "text/code_page.h"

namespace tessaly {
namespace {

struct Units {
  std::string year = utf8ToGbk("年");
  std::string month = utf8ToGbk("月");
  std::string day = utf8ToGbk("日");
  std::string hour = utf8ToGbk("时");
  std::string minute = utf8ToGbk("分");
  std::string second = utf8ToGbk("秒");
};

const Units& units() {
  static const Units instance;
  return instance;
}

}  // namespace

std::string logTimeText(const LocalTime& t) {
  const Units& u = units();
  std::string text = std::to_string(t.year) + u.year + std::to_string(t.month) + u.month +
                     std::to_string(t.day) + u.day;
  if (t.hour == 0 && t.minute == 0 && t.second == 0) return text;
  text += std::to_string(t.hour) + u.hour;
  // A later non-zero part keeps the zero parts before it: 9:00:05 gives 9时0分5秒.
  if (t.minute == 0 && t.second == 0) return text;
  text += std::to_string(t.minute) + u.minute;
  if (t.second == 0) return text;
  return text + std::to_string(t.second) + u.second;
}

}  // namespace tessaly
