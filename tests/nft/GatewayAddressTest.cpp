/*
 * Checks how ipfs and ar addresses become HTTP addresses on a gateway, and which gateway settings
 * are accepted. The gateways are static strings shared by the whole process, so the fixture points
 * them at example hosts before a test and puts the usual ones back afterwards.
 */
#include <gtest/gtest.h>

#include "nft/GatewayAddress.h"

namespace vantry {
namespace {

class GatewayAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GatewayAddress::IpfsGateway = "https://gw.example/ipfs/";
    GatewayAddress::ArweaveGateway = "https://ar.example/";
  }
  void TearDown() override {
    GatewayAddress::IpfsGateway = "https://ipfs.io/ipfs/";
    GatewayAddress::ArweaveGateway = "https://arweave.net/";
  }
};

TEST_F(GatewayAddressTest, RewritesIpfsAndArweaveAndLeavesTheRest) {
  const struct {
    const char* uri;
    const char* expected;
  } cases[] = {
      {"ipfs://bafybeigdyr/1.json", "https://gw.example/ipfs/bafybeigdyr/1.json"},
      {"IPFS://QmHash", "https://gw.example/ipfs/QmHash"},
      {"ipfs://ipfs/QmHash/img.png", "https://gw.example/ipfs/QmHash/img.png"},
      {"ipfs:///QmHash", "https://gw.example/ipfs/QmHash"},
      {"ipfs:////evil.example/x", "https://gw.example/ipfs/evil.example/x"},
      {"ar://bNbA3TEQVL60xlgCcqdz4ZPHFZ711cZ3hmkpGttDt_U",
       "https://ar.example/bNbA3TEQVL60xlgCcqdz4ZPHFZ711cZ3hmkpGttDt_U"},
      {"Ar://abc?ext=png", "https://ar.example/abc?ext=png"},
      // Nothing to fetch: left alone, so the HTTP client refuses it as it refuses any other scheme.
      {"ipfs://", "ipfs://"},
      {"ar://", "ar://"},
      {"https://arweave.net/abc", "https://arweave.net/abc"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"ipfsx://QmHash", "ipfsx://QmHash"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GatewayAddress::Resolve(c.uri), c.expected) << c.uri;
}

// A missing final slash is added, so a path can be appended directly. A setting with no host, a
// user name, a query or another scheme gives an empty result.
TEST_F(GatewayAddressTest, GatewaySettingMustBeAnHttpAddressWithAHost) {
  EXPECT_EQ(GatewayAddress::GatewayBase("https://cloudflare-ipfs.com/ipfs"), "https://cloudflare-ipfs.com/ipfs/");
  EXPECT_EQ(GatewayAddress::GatewayBase("http://127.0.0.1:8080/ar/"), "http://127.0.0.1:8080/ar/");
  for (const char* bad : {"", "ipfs.io/ipfs/", "ftp://ipfs.io/", "https://", "https:///ipfs/", "https://user@ipfs.io/",
                          "https://ipfs.io/ipfs/?x=1", "javascript:alert(1)"})
    EXPECT_FALSE(GatewayAddress::GatewayBase(bad)) << bad;
}

}  // namespace
}  // namespace vantry
