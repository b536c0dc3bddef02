#include "common/NetworkUtils.h"

#include <gtest/gtest.h>

#include "platform/HostReachability.h"

namespace tov {
namespace {

TEST(ReachabilityFlags, ReachableWithConnectionRequiredAllowsConnection) {
    EXPECT_TRUE(reachabilityFlagsAllowConnection(kReachabilityReachable | kReachabilityConnectionRequired));
}

TEST(ReachabilityFlags, ReachableTransientAndConnectionRequiredDoesNot) {
    EXPECT_FALSE(reachabilityFlagsAllowConnection(kReachabilityReachable | kReachabilityTransientConnection |
                                                  kReachabilityConnectionRequired));
}

TEST(ReachabilityFlags, EveryCombinationFollowsTheRule) {
    EXPECT_FALSE(reachabilityFlagsAllowConnection(0));
    EXPECT_TRUE(reachabilityFlagsAllowConnection(kReachabilityReachable));
    EXPECT_TRUE(reachabilityFlagsAllowConnection(kReachabilityReachable | kReachabilityTransientConnection));
    EXPECT_FALSE(reachabilityFlagsAllowConnection(kReachabilityTransientConnection));
    EXPECT_FALSE(reachabilityFlagsAllowConnection(kReachabilityConnectionRequired));
    EXPECT_FALSE(reachabilityFlagsAllowConnection(kReachabilityTransientConnection | kReachabilityConnectionRequired));
    // Other platform flags do not change the answer.
    EXPECT_TRUE(reachabilityFlagsAllowConnection(kReachabilityReachable | 0x10000u));
    EXPECT_FALSE(reachabilityFlagsAllowConnection(0x10000u));
}

TEST(HostOfUrlOrHostName, HostNamesStayAsTheyAre) {
    EXPECT_EQ(hostOfUrlOrHostName("www.example.com"), "www.example.com");
    EXPECT_EQ(hostOfUrlOrHostName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(hostOfUrlOrHostName(""), "");
}

TEST(HostOfUrlOrHostName, UrlsGiveTheirHost) {
    EXPECT_EQ(hostOfUrlOrHostName("https://ip.example.com/lookup?x=1"), "ip.example.com");
    EXPECT_EQ(hostOfUrlOrHostName("http://user:secret@host.example:8080/path"), "host.example");
    EXPECT_EQ(hostOfUrlOrHostName("http://[::1]:80/"), "::1");
    EXPECT_EQ(hostOfUrlOrHostName("http://host.example#part"), "host.example");
    EXPECT_EQ(hostOfUrlOrHostName("http:///path"), "");
}

TEST(IsHostReachable, NoNameIsNotReachable) {
    EXPECT_FALSE(IsHostReachable(nullptr));
    EXPECT_FALSE(IsHostReachable(""));
    EXPECT_FALSE(IsHostReachable("http:///nothing"));
}

TEST(IsHostReachable, LoopbackIsReachable) {
    EXPECT_TRUE(IsHostReachable("localhost"));
    EXPECT_TRUE(IsHostReachable("127.0.0.1"));
    EXPECT_TRUE(IsHostReachable("http://127.0.0.1:8080/lookup"));
}

TEST(IsHostReachable, NameThatDoesNotResolveIsNotReachable) {
    EXPECT_FALSE(IsHostReachable("no-such-host.invalid"));
    EXPECT_FALSE(IsHostReachable("https://no-such-host.invalid/lookup"));
}

}  // namespace
}  // namespace tov
