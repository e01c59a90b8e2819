#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <utility>

namespace tessaly {

// One fetched page: its body, or why none came. A fetch that gives a body
// alone (as fixtures do) converts to an answer without a failure.
struct PageAnswer {
  PageAnswer(std::string pageBody = {}) : body(std::move(pageBody)) {}  // NOLINT: implicit
  static PageAnswer failed(std::string reason, std::string englishReason = {}) {
    PageAnswer answer;
    answer.failure = std::move(reason);
    answer.englishFailure = std::move(englishReason);
    return answer;
  }

  std::string body;
  std::string failure;         // GBK, for the log; empty when the page came
  std::string englishFailure;  // the same in English, for the terminal; may be empty
};

// Fetches one page by its address alone; an abandoned (stopped) fetch gives
// an empty answer.
using PageFetch = std::function<PageAnswer(const std::string& address, std::stop_token stop)>;

// The web client's GET with every option at its default. An error status
// (400 and above) is a failure: its body is the server's error page, not the
// page asked for.
PageFetch webPageFetch();

}  // namespace tessaly
