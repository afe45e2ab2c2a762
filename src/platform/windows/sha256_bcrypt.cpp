// SHA-256 through the system's CNG (bcrypt.dll), so the Windows build needs no OpenSSL.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "commit_journal.h"
#include "hex_digest.h"

namespace kavilo {
namespace {

BCRYPT_ALG_HANDLE sha256Provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
        return handle;
    }();
    return provider;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    // The journal cannot do without it: a system without SHA-256 is not one the app runs on.
    const BCRYPT_ALG_HANDLE provider = sha256Provider();
    if (provider == nullptr) std::abort();
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) std::abort();
    constexpr std::size_t kChunk = std::numeric_limits<ULONG>::max();
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        const std::size_t size = std::min(kChunk, bytes.size() - offset);
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + offset));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash, data, static_cast<ULONG>(size), 0))) std::abort();
    }
    std::array<unsigned char, 32> digest{};
    const bool done = BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), digest.size(), 0));
    BCryptDestroyHash(hash);
    if (!done) std::abort();
    return hexDigest(digest.data(), digest.size());
}

}  // namespace kavilo
