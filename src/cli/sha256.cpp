/*
 * Turns a digest into hex text by viewing its bytes as characters.
 */
#include "cli/sha256.hpp"

#include <string_view>

#include "cli/json.hpp"

namespace cli {

std::string hexDigest(const Digest& digest) {
    return json::hex({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

}  // namespace cli
