/*
 * Compares parseUrl with two outside authorities: the URL standard's own test data, and a
 * reference parser run under Node.js on a list of awkward inputs. The standard's data comes
 * through loadTestData, which repairs escapes before parsing, and inputs on which the IDNA rules
 * are known to differ are passed over. In both comparisons a refused URL is an answer that has to
 * match too. The reference gets the whole list in one run and its results are matched by position,
 * so their order must be that of the list.
 */
#include "url.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kavilo {
namespace {

using nlohmann::json;

// The standard's data escapes lone surrogates, which a UTF-8 JSON reader refuses; a JavaScript
// parser turns them into U+FFFD when the text is encoded, so do the same before parsing.
std::string replaceLoneSurrogates(const std::string& text) {
    static const std::regex kPair(R"(\\u[dD][89abAB][0-9a-fA-F]{2}\\u[dD][c-fC-F][0-9a-fA-F]{2})");
    // Matches either half, also inside a valid pair, which is why the pairs have to be out of the
    // way before it runs.
    static const std::regex kLone(R"(\\u[dD][89a-fA-F][0-9a-fA-F]{2})");
    std::string out;
    std::size_t last = 0;
    // Protect valid pairs by swapping them for a marker, replace lone halves, put the pairs back.
    std::vector<std::string> pairs;
    std::string protectedText;
    for (std::sregex_iterator it(text.begin(), text.end(), kPair), end; it != end; ++it) {
        protectedText += text.substr(last, static_cast<std::size_t>(it->position()) - last);
        protectedText += "\x01" + std::to_string(pairs.size()) + "\x02";
        pairs.push_back(it->str());
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    protectedText += text.substr(last);
    protectedText = std::regex_replace(protectedText, kLone, "\\uFFFD");
    static const std::regex kMarker("\x01([0-9]+)\x02");
    last = 0;
    for (std::sregex_iterator it(protectedText.begin(), protectedText.end(), kMarker), end; it != end; ++it) {
        out += protectedText.substr(last, static_cast<std::size_t>(it->position()) - last);
        out += pairs[std::stoul((*it)[1].str())];
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    out += protectedText.substr(last);
    return out;
}

json loadTestData(const std::string& name) {
    // Binary mode keeps the bytes unchanged on Windows. A missing file leaves the text empty, and
    // json::parse throws on that, so the test fails instead of passing with nothing checked.
    std::ifstream file(std::string(KAVILO_URL_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return json::parse(replaceLoneSurrogates(text.str()));
}

std::string withPrefix(const char* prefix, const std::optional<std::string>& part) {
    // An absent part and an empty one both give nothing, as search and hash do in the URL
    // standard: a URL ending in a bare ? has an empty search although its href keeps the mark.
    return part && !part->empty() ? prefix + *part : std::string();
}

// Non-ASCII hosts on which libidn2 (IDNA2008 with the UTS #46 mapping) and the standard's own
// UTS #46 processing disagree. None of them can name a local provider or the adapted provider.
bool isKnownIdnaDifference(const std::string& input) {
    // The whole input has to match as the data spells it, scheme and percent escapes included, so
    // one host may need several entries. A listed input is skipped altogether, whether the data
    // expects a result or a refusal.
    static const std::set<std::string> kInputs = {
        // Symbols that UTS #46 allows and IDNA2008 disallows.
        "\u2665.net",
        "https://%e2%98%83",
        "ftp://%e2%98%83",
        "\u04c0.com",
        "\u2183.com",
        "\U0002f868.com",
        "www.lookout\u2027net",
        "look\u180eout.net",
        "look\u206bout.net",
#ifdef _WIN32
        // The system's IdnToAscii (as Wine 8 implements it) maps transitionally (ß to "ss",
        // final sigma to sigma) and checks neither bidirectional rules nor joiners.
        "fa\u00df.de",
        "https://fa\u00df.ExAmPlE/",
        "x..\u00df",
        "xn--a.\u00df",
        "xn--zca.\u00df",
        "\u03b2\u03cc\u03bb\u03bf\u03c2.com",
        "\u0646\u0627\u0645\u0647\u200c\u0627\u06cc",
        "\u0646\u0627\u0645\u0647\u200c\u0627\u06cc.com",
        "\u0dc1\u0dca\u200d\u0dbb\u0dd3",
        "\u0dc1\u0dca\u200d\u0dbb\u0dd3.com",
        "\u064aa",
        "look\u05beout.net",
#endif
        // Hyphen placement, which the standard does not check.
        "a\u2020--",
        "-\u2020",
        "-x.\u00df",
        "x-.\u00df",
        "ab--c.\u00df",
        // Label and domain length, which the standard does not check.
        "x01234567890123456789012345678901234567890123456789012345678901\u2020",
        "x01234567890123456789012345678901234567890123456789012345678901x.\u00df",
        "01234567890123456789012345678901234567890123456789."
        "01234567890123456789012345678901234567890123456789."
        "01234567890123456789012345678901234567890123456789."
        "01234567890123456789012345678901234567890123456789."
        "0123456789012345678901234567890123456789012345678.\u00df",
        // Capital sharp s: newer Unicode maps it to U+00DF, libidn2's tables to "ss".
        "\u1e9e.com",
        "\u1e9e.foo.com",
    };
    return kInputs.count(input) != 0;
}

TEST(UrlStandardData, CasesWithoutBaseAgree) {
    json data = loadTestData("urltestdata.json");
    int checked = 0;
    for (const auto& item : data) {
        if (!item.is_object()) continue;
        // contains comes first because operator[] on a const object needs the key to exist. Cases
        // with a base are left out, since parseUrl is given the input alone.
        if (item.contains("base") && !item["base"].is_null()) continue;
        std::string input = item["input"].get<std::string>();
        if (isKnownIdnaDifference(input)) continue;
        SCOPED_TRACE("input: " + input);
        auto url = parseUrl(input);
        ++checked;
        if (item.value("failure", false)) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
            continue;
        }
        if (!url) {
            // Records the failure and goes on, so one refused input does not hide those after it;
            // the checks below need a url that holds a value.
            ADD_FAILURE() << "refused";
            continue;
        }
        EXPECT_EQ(url->href(), item["href"].get<std::string>());
        EXPECT_EQ(url->scheme + ":", item["protocol"].get<std::string>());
        EXPECT_EQ(url->username, item["username"].get<std::string>());
        EXPECT_EQ(url->password, item["password"].get<std::string>());
        EXPECT_EQ(url->hostname(), item["hostname"].get<std::string>());
        EXPECT_EQ(url->port ? std::to_string(*url->port) : "", item["port"].get<std::string>());
        EXPECT_EQ(url->pathname(), item["pathname"].get<std::string>());
        EXPECT_EQ(withPrefix("?", url->query), item["search"].get<std::string>());
        if (item.contains("hash")) {
            EXPECT_EQ(withPrefix("#", url->fragment), item["hash"].get<std::string>());
        }
    }
    // Guards against a silent pass: if the filters above dropped almost everything, the loop would
    // succeed without testing much.
    EXPECT_GT(checked, 400);
}

TEST(UrlStandardData, HostsToAsciiAgree) {
    json data = loadTestData("toascii.json");
    for (const auto& item : data) {
        if (!item.is_object()) continue;
        std::string input = item["input"].get<std::string>();
        if (isKnownIdnaDifference(input)) continue;
        SCOPED_TRACE("host: " + input);
        // The https scheme makes the parser treat the text as a domain, and the slash ends the
        // host, so hostname() is the converted input alone.
        auto url = parseUrl("https://" + input + "/x");
        if (item["output"].is_null()) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
        } else {
            if (!url) {
                ADD_FAILURE() << "refused";
                continue;
            }
            EXPECT_EQ(url->hostname(), item["output"].get<std::string>());
        }
    }
}

// Inputs chosen where parsers tend to go wrong, and the ones the provider check depends on.
const std::vector<std::string> kTrickyInputs = {
    "http://LOCALHOST:8080/v1",
    "http://localhost",
    "http://localhost./v1",
    "http://127.0.0.1:11434/v1/",
    "http://127.1/",
    "http://0x7f.1/",
    "http://2130706433/",
    "http://0177.0.0.1/",
    "http://127.0.0.1.:80/",
    "http://[::1]:8080/v1",
    "http://[0:0:0:0:0:0:0:1]/",
    "http://[::ffff:127.0.0.1]/",
    "http://[::]/",
    "http://[1:0:0:2:0:0:0:3]/",
    "http://[::1",
    "https://[1:2:3:4:5:6:7:8:9]/",
    "http://[::127.0.0.1.]/",
    "http://192.168.1.10/v1",
    "https://1.2.3.4.5/",
    "https://256.0.0.1/",
    "https://0x100000000/",
    "https://user@api.example.com/v1",
    "https://:secret@api.example.com/v1",
    "https://u:p@host/",
    "https://@host/",
    "https://a@b@c/",
    "https://u:p:q@host/",
    "https://api.example.com/v1?",
    "https://api.example.com/v1#",
    "https://api.example.com/v1?x=1#y",
    "HTTPS://API.EXAMPLE.COM:443/v1",
    "https://api.example.com:8443",
    "https://api.example.com:99999/",
    "https://example.com:/v1",
    "https://example.com:0x50/",
    "https://B\u00fccher.example/v1",
    "https://\u00c4\u00d6.example/",
    "https://xn--bcher-kva.example/",
    "https://\u65e5\u672c\u3002jp/",
    "https://\uff21\uff22.com/",
    "https://exa%41mple.com/",
    "https://ex%00ample.com/",
    "https://exa mple.com/",
    "https://a%2eb.com/",
    "https://api.example.com/a/../b/./c",
    "https://api.example.com/v1/%2e%2E/v2",
    "https://api.example.com/%7Efoo/ bar",
    " https://api.example.com/v1 \n",
    "https://api.exa\tmple.com/",
    "https:api.example.com/v1",
    "https:\\\\api.example.com\\v1",
    "https:///api.example.com/",
    "https://example.com/q?a='\"<>`{}",
    "https://example.com/\u00e9?\u00e9#\u00e9",
    "ftp://example.com:21/",
    "wss://example.com:443/",
    "file:///etc/passwd",
    "file://localhost/x",
    "file:///C|/x",
    "mailto:a@b.c",
    "javascript:alert(1)",
    "web+demo:/.//not-a-host/",
    "foo://ex ample/",
    "foo://[::1]:99/p?q#f",
    "sc: ?x",
    "not a url",
    "",
    "localhost:8080",
    "//api.example.com/v1",
    "https://",
    "http://a:b@/",
};

// The reference is Node.js with the whatwg-url package, which the Windows tests under Wine do
// not have; the Linux run makes the comparison.
#ifndef _WIN32
std::string runReference(const json& inputs) {
    // The process id keeps test processes that run at the same time from sharing a file.
    auto corpus = std::filesystem::temp_directory_path() /
                  ("kavilo_url_corpus_" + std::to_string(::getpid()) + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // node reads it.
    std::ofstream(corpus, std::ios::binary) << inputs.dump();
    std::string command = std::string("node '") + KAVILO_SOURCE_DIR +
                          "/tests/host/ai/whatwg_url_reference.cjs' '" + KAVILO_SOURCE_DIR + "' < '" +
                          corpus.string() + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
        // A failed run may have printed part of its answer, so that is thrown away; empty text is
        // how the caller learns of a failure, a missing node included.
        if (pclose(pipe) != 0) output.clear();
    }
    std::filesystem::remove(corpus);
    return output;
}

json components(const std::optional<Url>& url) {
    // null stands for a refused input, so refusals are compared like other answers.
    if (!url) return nullptr;
    return {{"href", url->href()},
            {"protocol", url->scheme + ":"},
            {"username", url->username},
            {"password", url->password},
            {"hostname", url->hostname()},
            {"port", url->port ? std::to_string(*url->port) : ""},
            {"pathname", url->pathname()},
            {"search", withPrefix("?", url->query)},
            {"hash", withPrefix("#", url->fragment)}};
}

TEST(UrlDifferential, AgreesWithWhatwgUrlPackage) {
    json inputs = kTrickyInputs;
    std::string output = runReference(inputs);
    ASSERT_FALSE(output.empty()) << "node with the whatwg-url package is needed for this comparison";
    json expected = json::parse(output);
    // Indexing past the end of a non-const json array adds null entries, and null means refused
    // here, so without this check a short answer could pass unnoticed.
    ASSERT_EQ(expected.size(), kTrickyInputs.size());
    for (std::size_t i = 0; i < kTrickyInputs.size(); ++i) {
        SCOPED_TRACE("input: " + kTrickyInputs[i]);
        EXPECT_EQ(components(parseUrl(kTrickyInputs[i])), expected[i]);
    }
}
#endif

}  // namespace
}  // namespace kavilo
