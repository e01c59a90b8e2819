/*
 * Tests how signed gateway addresses are built. Parameters are sorted by name with empty ones
 * dropped. The signed text is the secret, then each name and value, then the secret again, and its
 * upper-case hex MD5 is appended last as sign. Scripted clocks fix the timestamp and count
 * readings: each address reads the clock once, and a missing key or secret gives an empty address
 * without any reading. The last tests set the process's TZ to show that the timestamp is Beijing
 * time in any zone.
 */
#include "api/rest_address.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "api/md5_hex.h"
#include "support/case_name.h"
#include "support/process_environment.h"

namespace tessaly {
namespace {

constexpr std::string_view kHost = "gw.localhost:8123";

// Converts through unsigned char, since std::toupper is undefined for negative char values; used
// to match the signature's case.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(BuildSignedRestAddressTest, AgreesWithThePublicSigningExample) {
  const ManualClock clock({2016, 1, 1, 12, 0, 0});
  const RestRequest request{
      .appKey = "12345678",
      .appSecret = "helloworld",
      .session = "test",
      .format = "json",
      .signMethod = "md5",
      .method = "taobao.item.seller.get",
      .extras = {{"fields", "num_iid,title,nick,price,num"}, {"num_iid", "11223344"}}};

  // Pairs come in name order, the timestamp keeps its space unescaped, the commas in fields stay
  // as they are, and v=2.0 and sign are added.
  EXPECT_EQ(buildSignedRestAddress(request, kHost, clock),
            "http://gw.localhost:8123/router/rest?app_key=12345678"
            "&fields=num_iid,title,nick,price,num&format=json&method=taobao.item.seller.get"
            "&num_iid=11223344&session=test&sign_method=md5&timestamp=2016-01-01 12:00:00"
            "&v=2.0&sign=66987CB115214E59E6EC978214934FB8");
  // One reading per address, so date and time come from the same moment.
  EXPECT_EQ(clock.readings(), 1);
}

TEST(BuildSignedRestAddressTest, EmptyFormatAndSignMethodFallBack) {
  const ManualClock clock({2013, 1, 2, 9, 5, 3});
  // Only key, secret and method are set: format falls back to xml and sign_method to md5, and the
  // empty session never appears.
  const RestRequest request{.appKey = "k", .appSecret = "s", .method = "m"};
  const std::string signedText =
      "sapp_keykformatxmlmethodmsign_methodmd5timestamp2013-01-02 09:05:03v2.0s";
  EXPECT_EQ(buildSignedRestAddress(request, kHost, clock),
            "http://gw.localhost:8123/router/rest?app_key=k&format=xml&method=m&sign_method=md5"
            "&timestamp=2013-01-02 09:05:03&v=2.0&sign=" +
                upper(md5Hex(signedText)));
}

TEST(BuildItemGetAddressTest, QueryHasEightSortedPairsWithoutSession) {
  const ManualClock clock({2013, 1, 2, 9, 5, 3});
  const std::string address = buildItemGetAddress("520", "key1", "secret1", kHost, clock);

  const std::string fields(kItemGetFields);
  // The eight pairs run in name order between two copies of the secret; sign itself is not part of
  // the signed text.
  const std::string signedText = "secret1app_keykey1fields" + fields +
                                 "formatxmlmethodtaobao.item.getnum_iid520sign_methodmd5"
                                 "timestamp2013-01-02 09:05:03v2.0secret1";
  EXPECT_EQ(address, "http://gw.localhost:8123/router/rest?app_key=key1&fields=" + fields +
                         "&format=xml&method=taobao.item.get&num_iid=520&sign_method=md5"
                         "&timestamp=2013-01-02 09:05:03&v=2.0&sign=" +
                         upper(md5Hex(signedText)));
  EXPECT_EQ(address.find("session"), std::string::npos);
  EXPECT_EQ(clock.readings(), 1);
}

TEST(BuildItemGetAddressTest, FieldListIsSentAsItStands) {
  // The list is 352 bytes and ends in a space, which goes into both the address and the signed
  // text unchanged.
  EXPECT_EQ(kItemGetFields.size(), 352u);
  EXPECT_EQ(kItemGetFields.back(), ' ');
  EXPECT_TRUE(kItemGetFields.starts_with("prop_img.url,prop_img.properties,item_img.url,desc,"));
  EXPECT_TRUE(kItemGetFields.ends_with(",express_fee,ems_fee,has_warranty "));
}

struct MissingCredentialCase {
  const char* label;
  const char* appKey;
  const char* appSecret;
};

class MissingCredentialTest : public testing::TestWithParam<MissingCredentialCase> {};

TEST_P(MissingCredentialTest, GivesNoAddressAndReadsNoClock) {
  const ManualClock clock({2013, 1, 2, 9, 5, 3});
  // An empty key, an empty secret or both give an empty string from both builders.
  EXPECT_EQ(buildItemGetAddress("520", GetParam().appKey, GetParam().appSecret, kHost, clock), "");
  const RestRequest request{
      .appKey = GetParam().appKey, .appSecret = GetParam().appSecret, .method = "taobao.item.get"};
  EXPECT_EQ(buildSignedRestAddress(request, kHost, clock), "");
  // Neither builder reads the clock when a credential is missing.
  EXPECT_EQ(clock.readings(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingCredentialTest,
                         testing::Values(MissingCredentialCase{"no key", "", "secret"},
                                         MissingCredentialCase{"no secret", "key", ""},
                                         MissingCredentialCase{"neither", "", ""}),
                         testing_support::CaseName());

struct TimestampCase {
  const char* label;
  LocalTime time;
  const char* expected;
};

class RestTimestampTextTest : public testing::TestWithParam<TimestampCase> {};

TEST_P(RestTimestampTextTest, WritesTwoDigitParts) {
  // Month, day, hour, minute and second are padded to two digits, the year is not padded (987
  // stays 987), and milliseconds, like the 500 in the new year case, are left out.
  EXPECT_EQ(restTimestampText(GetParam().time), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestTimestampTextTest,
    testing::Values(
        TimestampCase{"one digit parts", {2013, 1, 2, 9, 5, 3}, "2013-01-02 09:05:03"},
        TimestampCase{"two digit parts", {2013, 12, 31, 23, 59, 59}, "2013-12-31 23:59:59"},
        TimestampCase{"new year", {2014, 1, 1, 0, 0, 0, 500}, "2014-01-01 00:00:00"},
        TimestampCase{"first of march", {2016, 3, 1, 0, 0, 0}, "2016-03-01 00:00:00"},
        TimestampCase{"year written in full", {987, 6, 5, 4, 3, 2}, "987-06-05 04:03:02"}),
    testing_support::CaseName());

// A clock that moves on each time it is read: a builder that read it twice
// could mix the old year's date with the new year's time.
class TurningClock : public Clock {
 public:
  // The first reading gives the last second of 2013, and every later one gives the first second of
  // 2014.
  LocalTime now() const override {
    return m_readings++ == 0 ? LocalTime{2013, 12, 31, 23, 59, 59} : LocalTime{2014, 1, 1, 0, 0, 0};
  }

 private:
  // mutable so that the const now() can count its readings.
  mutable int m_readings = 0;
};

TEST(BuildSignedRestAddressTest, TimestampComesFromOneReading) {
  const TurningClock clock;
  const std::string address = buildItemGetAddress("1", "k", "s", kHost, clock);
  // Only the first reading may appear in the address.
  EXPECT_NE(address.find("&timestamp=2013-12-31 23:59:59&"), std::string::npos);
}

struct SortCase {
  const char* label;
  std::vector<RestParameter> input;
  std::vector<RestParameter> expected;
};

class SortedRestParametersTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortedRestParametersTest, SortsByNameAndDropsEmptyEntries) {
  // Entries with an empty name or value are dropped, and names compare as unsigned bytes, so B
  // (0x42) sorts before b (0x62) and the byte 0xB1 after z (0x7A).
  EXPECT_EQ(sortedRestParameters(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortedRestParametersTest,
    testing::Values(SortCase{"by name",
                             {{"v", "2"}, {"app_key", "k"}, {"method", "m"}},
                             {{"app_key", "k"}, {"method", "m"}, {"v", "2"}}},
                    SortCase{"prefix first", {{"ab", "2"}, {"a", "1"}}, {{"a", "1"}, {"ab", "2"}}},
                    SortCase{"upper case before lower case",
                             {{"b", "1"}, {"B", "2"}},
                             {{"B", "2"}, {"b", "1"}}},
                    SortCase{"bytes compared unsigned",
                             {{"\xB1", "1"}, {"z", "2"}},
                             {{"z", "2"}, {"\xB1", "1"}}},
                    SortCase{"empty value dropped", {{"session", ""}, {"a", "1"}}, {{"a", "1"}}},
                    SortCase{"empty name dropped", {{"", "x"}, {"a", "1"}}, {{"a", "1"}}},
                    // The exchange sort is not stable: equal names end in the order it
                    // leaves them, which the gateway's signature depends on.
                    SortCase{"equal names in exchange order",
                             {{"b", "1"}, {"a", "x"}, {"b", "2"}, {"a", "y"}},
                             {{"a", "x"}, {"a", "y"}, {"b", "2"}, {"b", "1"}}},
                    SortCase{"empty list", {}, {}}),
    testing_support::CaseName());

TEST(RestSignedTextTest, SecretAroundNamesAndValuesWithoutSeparators) {
  // Values are not escaped inside the signed text: x=y&z goes in as it stands.
  const std::vector<RestParameter> sorted = {{"a", "1"}, {"b", "x=y&z"}};
  EXPECT_EQ(restSignedText(sorted, "S"), "Sa1bx=y&zS");
  EXPECT_EQ(restSignature(sorted, "S"), upper(md5Hex("Sa1bx=y&zS")));
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// Sets the process's time zone for one test and puts the old one back.
class ZoneTest : public testing::TestWithParam<const char*> {
 protected:
  // Keeps any old TZ and calls tzset so the C library takes up the new zone before the test reads
  // the time.
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) m_old = old;
    testing_support::setEnvironment("TZ", GetParam());
    tzset();
  }
  // Restores or removes TZ, then calls tzset again so later tests see the machine's own zone.
  void TearDown() override {
    if (m_old) {
      testing_support::setEnvironment("TZ", *m_old);
    } else {
      testing_support::clearEnvironment("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set before the test.
  std::optional<std::string> m_old;
};

// Reads a fixed YYYY-MM-DD HH:MM:SS text as a UTC moment, taking its parts at offsets 0, 5, 8, 11,
// 14 and 17, e.g. 2013-01-02 09:05:03.
std::chrono::sys_seconds asMoment(const std::string& text) {
  using namespace std::chrono;
  const auto part = [&](std::size_t at, std::size_t length) {
    return std::stoi(text.substr(at, length));
  };
  const sys_days day = year{part(0, 4)} / part(5, 2) / part(8, 2);
  return day + hours{part(11, 2)} + minutes{part(14, 2)} + seconds{part(17, 2)};
}

// The gateway checks the timestamp in Beijing time, so the machine's zone
// must not move it.
TEST_P(ZoneTest, TimestampIsBeijingTimeInEveryZone) {
  using namespace std::chrono;
  // Both bounds are floored to whole seconds to match the timestamp's precision.
  const auto before = floor<seconds>(system_clock::now());
  const std::string address = buildItemGetAddress("1", "k", "s", kHost, systemClock());
  const auto after = floor<seconds>(system_clock::now());
  // 11 is the length of &timestamp=, and the timestamp itself is 19 characters.
  const std::size_t at = address.find("&timestamp=") + 11;
  const sys_seconds stamp = asMoment(address.substr(at, 19));
  // Beijing time is UTC plus eight hours, so the stamp read as UTC must lie eight hours after the
  // moments taken around the call.
  EXPECT_GE(stamp, before + hours(8)) << address.substr(at, 19);
  EXPECT_LE(stamp, after + hours(8)) << address.substr(at, 19);
}

// POSIX TZ strings reverse the offset sign, so CST-8 is eight hours east of UTC; the set mixes
// zones with daylight saving rules and a half-hour offset.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest,
                         testing::Values("UTC0", "EST5EDT,M3.2.0,M11.1.0", "CST-8",
                                         "NZST-12NZDT,M9.5.0,M4.1.0/3", "IST-5:30"));

class BeijingZoneTest : public ZoneTest {};

TEST_P(BeijingZoneTest, OnAMachineInBeijingTimeTheLocalTimeIsTheTimestamp) {
  LocalTime local;
  LocalTime beijing;
  // Reads both clocks until they agree on the second, so a tick between the two readings cannot
  // fail the test; milliseconds are zeroed afterwards.
  do {
    local = systemClock().now();
    beijing = systemClock().beijingNow();
  } while (local.second != beijing.second);
  local.millisecond = beijing.millisecond = 0;
  EXPECT_EQ(local, beijing);
}

// Under CST-8 the local time is Beijing time.
INSTANTIATE_TEST_SUITE_P(Zones, BeijingZoneTest, testing::Values("CST-8"));

}  // namespace
}  // namespace tessaly
