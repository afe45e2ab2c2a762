// SHA-256 through OpenSSL's libcrypto (Windows: platform/windows/sha256_bcrypt.cpp).
#include <openssl/evp.h>

#include <array>

#include "commit_journal.h"
#include "hex_digest.h"

namespace kavilo {

std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    // EVP_Digest sets length to 32 for SHA-256, so the unused rest of the larger EVP_MAX_MD_SIZE
    // buffer stays out of the hex text.
    return hexDigest(digest.data(), length);
}

}  // namespace kavilo
