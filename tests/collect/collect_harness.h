#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "collect/address_intake.h"
#include "collect_fakes.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "text/clock.h"
#include "text/log_time_text.h"

namespace tessaly::testing_support {

// An intake over fixture pages, with a pinned clock and a recording front end.
struct CollectHarness {
  static HostConfig testHosts() {
    HostConfig hosts;
    hosts.item = "item.test";
    hosts.mall = "detail.test";
    hosts.exampleShop = "shop9.test";
    return hosts;
  }

  IntakeOutcome run(CollectMode mode, const std::string& address) {
    intake.setCollectMode(mode);
    IntakeOutcome outcome = IntakeOutcome::stopped;
    intake.addToList(address, [&outcome](IntakeOutcome o) { outcome = o; });
    intake.waitUntilIdle();
    return outcome;
  }

  // The log lines as UTF-8 messages, each checked to begin with the time text
  // and end with "\r\n".
  std::vector<std::string> messages() const {
    const std::string time = logTimeText(clock.now());
    std::vector<std::string> result;
    for (const std::string& line : log.lines()) {
      EXPECT_EQ(line.substr(0, time.size()), time);
      EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
      result.push_back(gbkToUtf8(line.substr(time.size(), line.size() - time.size() - 2)));
    }
    return result;
  }

  ManualClock clock{LocalTime{2013, 5, 1, 9, 5, 7, 0}};
  OperationLog log{clock};
  ItemList list;
  RecordingFrontEnd frontEnd;
  PageTable pages;
  HostConfig hosts = testHosts();
  // Failed pages are tried again at once.
  AddressIntake intake{list, log, frontEnd, hosts, pages.fetch(), std::chrono::milliseconds(1)};
};

}  // namespace tessaly::testing_support
