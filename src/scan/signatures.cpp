#include "scan/signatures.hpp"

namespace scan {

SignatureMask enabledSignatures(const std::array<bool, kOptionCount>& optionOn) {
    SignatureMask mask = 0;
    for (std::size_t i = 0; i < kSignatureCount; ++i)
        if (optionOn[kSignatures[i].option]) mask |= SignatureMask{1} << i;
    return mask;
}

}  // namespace scan
