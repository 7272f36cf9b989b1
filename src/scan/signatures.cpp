/*
 * Tests each signature's option, so Mod4 alone sets bits 0 to 2, giving 0x7.
 */
#include "scan/signatures.hpp"

namespace scan {

SignatureMask enabledSignatures(const core::ScanOptions& options) {
    SignatureMask mask = 0;
    for (std::size_t i = 0; i < kSignatureCount; ++i)
        if (options[kSignatures[i].option]) mask |= SignatureMask{1} << i;
    return mask;
}

}  // namespace scan
