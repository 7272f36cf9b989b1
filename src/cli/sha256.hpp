// SHA-256 of a module's bytes, fed in pieces.
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace cli {

class Sha256 {
  public:
    Sha256() { sha256_init(&ctx_); }
    void update(std::span<const std::uint8_t> bytes) {
        sha256_update(&ctx_, bytes.size(), bytes.data());
    }
    // The digest of everything fed so far; the object starts afresh afterwards.
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> finish() {
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
        sha256_digest(&ctx_, digest.size(), digest.data());
        return digest;
    }

  private:
    sha256_ctx ctx_{};
};

using Digest = std::array<std::uint8_t, SHA256_DIGEST_SIZE>;

std::string hexDigest(const Digest& digest);

}  // namespace cli
