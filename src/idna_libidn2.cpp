/*
 * Converts a domain to ASCII through libidn2; the buffer the library allocates is owned at once,
 * so each return path frees it.
 */
#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "idna.h"

namespace kavilo {

std::optional<std::string> idnaToAscii(const std::string& domain) {
    char* out = nullptr;
    const int rc = idn2_to_ascii_8z(domain.c_str(), &out, IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (rc != IDN2_OK || out == nullptr) return std::nullopt;
    return std::string(out);
}

}  // namespace kavilo
