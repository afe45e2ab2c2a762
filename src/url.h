#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavilo {

// An absolute URL as the WHATWG URL Standard's basic parser produces it (no base URL). Components
// are kept in their serialised, percent-encoded form, so comparisons see what a browser would.
struct Url {
    std::string scheme;  // lower case, without ':'
    std::string username;
    std::string password;
    // Serialised host: a lower-case ASCII domain, dotted IPv4, bracketed IPv6, an opaque host,
    // or the empty host; nullopt when the URL has no host at all.
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;  // nullopt also when it equals the scheme's default
    bool opaquePath = false;            // true: `path` has exactly one element, the opaque path
    std::vector<std::string> path;
    std::optional<std::string> query;     // without '?'; "" when the URL ends in a bare '?'
    std::optional<std::string> fragment;  // without '#'

    bool isSpecial() const;
    std::string hostname() const { return host.value_or(""); }
    std::string pathname() const;
    std::string href() const;
};

// Parses `input` (UTF-8; invalid sequences count as U+FFFD) as an absolute URL. nullopt when the
// standard's parser returns failure.
std::optional<Url> parseUrl(std::string_view input);

// The standard's host parser for special URLs, exposed for tests: the serialised host or nullopt.
std::optional<std::string> parseSpecialHost(std::string_view input);

}  // namespace kavilo
