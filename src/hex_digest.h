#pragma once

#include <cstddef>
#include <string>

namespace kavilo {

// Lower-case hex of a digest's bytes, the form the commit journal stores.
inline std::string hexDigest(const unsigned char* digest, std::size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace kavilo
