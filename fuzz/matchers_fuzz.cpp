// Both matchers on any bytes, on every filter path, against a plain search. The input's first
// byte gives the number of literals (1 to 8); each literal is a length byte (2 to 20 bytes
// follow) and its bytes; the rest is the buffer searched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scan/chunk_matcher.hpp"
#include "scan/literal_matcher.hpp"

namespace {

void checkLiteralMatcher(const std::vector<std::string>& literals, const std::string& data,
                         const std::string& buffer, scan::MatcherPath path) {
    std::vector<std::pair<std::size_t, std::size_t>> want, got;
    for (std::size_t pos = 0; pos < data.size(); ++pos)
        for (std::size_t i = 0; i < literals.size(); ++i)
            if (pos + literals[i].size() <= data.size() &&
                data.compare(pos, literals[i].size(), literals[i]) == 0)
                want.emplace_back(pos, i);
    scan::LiteralMatcher(literals, path)
        .forEach(buffer.data(), data.size(),
                 [&](std::size_t pos, std::size_t i) { got.emplace_back(pos, i); });
    if (got != want) std::abort();
}

void checkChunkMatcher(const std::string& data, const std::string& buffer, scan::MatcherPath path) {
    const scan::ChunkHits hits = scan::ChunkMatcher(0xFFFF, path).find(buffer.data(), data.size());
    for (std::size_t i = 0; i < scan::kSignatureCount; ++i) {
        const std::size_t at = data.find(scan::kSignatures[i].bytes);
        const bool found = hits.found & (1u << i);
        if (found != (at != std::string::npos)) std::abort();
        if (found && static_cast<std::size_t>(hits.at[i]) != at) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    if (input.empty()) return 0;
    std::size_t at = 1;
    std::vector<std::string> literals;
    for (int n = static_cast<unsigned char>(input[0]) % 8 + 1; n > 0 && at < input.size(); --n) {
        const std::size_t length = static_cast<unsigned char>(input[at++]) % 19 + 2;
        literals.push_back(input.substr(at, length));
        at += literals.back().size();
        if (literals.back().size() < 2) literals.pop_back();
    }
    const std::string data = input.substr(std::min(at, input.size()));
    // The padding repeats the buffer's start, so that cut-off literals continue into it.
    std::string buffer = data + data.substr(0, scan::LiteralMatcher::kPadding);
    buffer.resize(data.size() + scan::LiteralMatcher::kPadding, '\0');
    for (auto path :
         {scan::MatcherPath::Best, scan::MatcherPath::Avx2, scan::MatcherPath::Portable}) {
        if (!literals.empty()) checkLiteralMatcher(literals, data, buffer, path);
        checkChunkMatcher(data, buffer, path);
    }
    return 0;
}
