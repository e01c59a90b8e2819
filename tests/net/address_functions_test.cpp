/*
 * Checks hostOfAddress, pathOfAddress and portOfAddress against one table of addresses, each case
 * naming what every function must give for it. The cases fix how odd input is read: the host comes
 * back lowercased while the path keeps its case and query, the port defaults by scheme, and a
 * missing or non-numeric port gives zero.
 */
#include <gtest/gtest.h>

#include "net/web_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

// One address and the four results expected from it; label only names the case.
struct AddressCase {
  const char* label;
  std::string address;
  std::string host;
  std::string hostWithPort;
  std::string path;
  int port;
};

class AddressFunctionsTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressFunctionsTest, SplitsTheAddress) {
  const AddressCase& c = GetParam();
  // The second argument decides whether a port written in the address stays on the host, as in
  // "shop1.localhost:8080" against "shop1.localhost".
  EXPECT_EQ(hostOfAddress(c.address, false), c.host);
  EXPECT_EQ(hostOfAddress(c.address, true), c.hostWithPort);
  EXPECT_EQ(pathOfAddress(c.address), c.path);
  EXPECT_EQ(portOfAddress(c.address), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressFunctionsTest,
    testing::Values(AddressCase{"capital host keeps path case and query",
                                "http://Item.TaoBao.com/Item.htm?id=1&X=Y", "item.taobao.com",
                                "item.taobao.com", "/Item.htm?id=1&X=Y", 80},
                    AddressCase{"port 8080", "http://shop1.localhost:8080/search.htm",
                                "shop1.localhost", "shop1.localhost:8080", "/search.htm", 8080},
                    AddressCase{"nothing after the host", "http://item.taobao.com",
                                "item.taobao.com", "item.taobao.com", "/", 80},
                    AddressCase{"no scheme starts with the host", "Detail.Tmall.com/a/b",
                                "detail.tmall.com", "detail.tmall.com", "/a/b", 80},
                    AddressCase{"secure scheme", "https://Secure.example/x", "secure.example",
                                "secure.example", "/x", 443},
                    AddressCase{"secure scheme with port", "https://s.localhost:8443/x?y=1",
                                "s.localhost", "s.localhost:8443", "/x?y=1", 8443},
                    AddressCase{"plain scheme before a secure one in the query",
                                "http://a.localhost/go?to=https://b.localhost/c", "a.localhost",
                                "a.localhost", "/go?to=https://b.localhost/c", 80},
                    AddressCase{"capital scheme reads as host", "HTTP://UPPER.example/x", "http",
                                "http:", "//UPPER.example/x", 0},
                    AddressCase{"colon without number", "http://h.localhost:/x", "h.localhost",
                                "h.localhost:", "/x", 0},
                    AddressCase{"port not a number", "http://h.localhost:8o/x", "h.localhost",
                                "h.localhost:8o", "/x", 0},
                    AddressCase{"second scheme in the query",
                                "http://a.localhost/go?to=http://b.localhost/c", "a.localhost",
                                "a.localhost", "/go?to=http://b.localhost/c", 80},
                    AddressCase{"scheme after a prefix", "see http://c.localhost:81/p",
                                "c.localhost", "c.localhost:81", "/p", 81},
                    AddressCase{"empty address", "", "", "", "/", 80}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
