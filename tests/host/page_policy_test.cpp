// The built page carries, in a meta element, the content security policy the desktop host sends as
// a header: the browser build has no host to send it, and the two must not drift apart.
#include <gtest/gtest.h>

#include <string>

#include "page_scripts.h"
#include "test_support.h"

namespace kavilo {
namespace {

std::string unescapeAttribute(std::string text) {
    for (const auto& [entity, character] :
         {std::pair{"&#39;", "'"}, std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), character);
        }
    }
    return text;
}

TEST(PagePolicy, TheBuiltPageCarriesTheHostsPolicy) {
    const auto page = test::readBytes(std::string(KAVILO_PAGE_DIR) + "/index.html");
    ASSERT_TRUE(page.has_value()) << "build the page first";
    const std::string opening = R"(<meta http-equiv="Content-Security-Policy" content=")";
    const auto start = page->find(opening);
    ASSERT_NE(start, std::string::npos);
    const auto end = page->find('"', start + opening.size());
    EXPECT_EQ(unescapeAttribute(page->substr(start + opening.size(), end - start - opening.size())),
              kContentSecurityPolicy);
    // Before anything the page loads.
    EXPECT_LT(start, page->find("<script"));
    EXPECT_LT(start, page->find("<link"));
}

}  // namespace
}  // namespace kavilo
