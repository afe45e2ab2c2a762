/*
 * Checks which addresses may be handed to an outside program, and that the opening call itself
 * refuses a file address with kRefusedAddress.
 */
#include <gtest/gtest.h>

#include "url_opener.h"

namespace kavilo {
namespace {

TEST(UrlOpener, AcceptsOnlyWebMailAndPhoneAddresses) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The refused rows include near misses of accepted ones: an upper-case scheme, missing
    // slashes, a leading space, a line break inside, and a scheme with nothing after it.
    const Case cases[] = {
        {"https://example.org/a?b#c", true},
        {"http://localhost:8080", true},
        {"mailto:someone@example.org", true},
        {"tel:+15550100", true},
        {"https://", false},
        {"HTTPS://example.org", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"kavilo://app/index.html", false},
        {"https:example.org", false},
        {" https://example.org", false},
        {"https://example.org/\nsecond", false},
        {"mailto:", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAllowedExternalUrl(c.url), c.allowed) << c.url;
    }
}

TEST(UrlOpener, RefusesBeforeAnythingIsOpened) {
    auto opened = openExternalUrl("file:///etc/passwd");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), kRefusedAddress);
}

}  // namespace
}  // namespace kavilo
