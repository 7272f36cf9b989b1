// The scan pass done the straightforward way, for comparison: per chunk of 32000 bytes, one
// first-occurrence search per enabled signature, hits in table order. Gives the found list and
// every label text in the order the scan pass sets them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "scan/found_module.hpp"
#include "scan/signatures.hpp"

namespace testing_support {

struct ReferenceScan {
    std::vector<scan::FoundModule> found;
    std::vector<std::string> labels;  // "status=...", "progress=..." as ScriptedHost logs them
};

inline std::string referenceNumber(long long n) {
    return (n < 0 ? "" : " ") + std::to_string(n);
}

inline ReferenceScan referenceScan(const std::string& file, scan::SignatureMask enabled = 0xFFFF) {
    ReferenceScan r;
    const auto status = [&](const std::string& t) { r.labels.push_back("status=" + t); };
    const auto bar = [&](const std::string& t) { r.labels.push_back("progress=" + t); };
    const auto total = static_cast<long long>(file.size());
    for (long long offset = 0; offset < total; offset += 32000) {
        const std::string chunk = file.substr(static_cast<std::size_t>(offset), 32000);
        status(referenceNumber(static_cast<long long>(r.found.size())) +
               " possible music file(s) found.");
        const double value =
            100 - (static_cast<double>(total - offset) / static_cast<double>(total)) * 100;
        const long long rounded = std::llround(std::nearbyint(value));
        std::string text(static_cast<std::size_t>(rounded / 3), '\xDB');
        while (text.size() < 31) text += '\xB0';
        bar(text + referenceNumber(rounded) + "%");
        for (std::size_t i = 0; i < scan::kSignatureCount; ++i) {
            if (!(enabled & (1u << i))) continue;
            const scan::Signature& sig = scan::kSignatures[i];
            const auto p = chunk.find(sig.bytes);
            if (p == std::string::npos) continue;
            const long long at = offset + static_cast<long long>(p);
            r.found.push_back({std::string(sig.kind), at - sig.headerOffset});
            status(std::string(sig.hitMessage) + referenceNumber(at));
        }
    }
    status(referenceNumber(static_cast<long long>(r.found.size())) +
           " possible music file(s) found.");
    bar(std::string(31, '\xDB') + " 100%");
    if (r.found.empty()) status("No music files found!");
    return r;
}

}  // namespace testing_support
