// The scan signatures and the scan option that switches each on, as data in one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/block_size.hpp"
#include "core/scan_options.hpp"

namespace scan {

inline constexpr std::size_t kSignatureCount = 16;
// The scan pass reads a file one block at a time: a chunk.
inline constexpr std::int64_t kChunkSize = core::kBlockSize;

struct Signature {
    std::string_view bytes;       // compared byte for byte, case-sensitively
    std::string_view kind;        // "MOD", "S3M", ...
    std::int64_t headerOffset;    // offset of the signature's first byte inside its module
    std::string_view hitMessage;  // the status text of a hit, before the offset's number text
    core::ScanOption option;      // the scan option that enables it
};

// In the order in which every chunk is searched and its hits recorded.
inline constexpr std::array<Signature, kSignatureCount> kSignatures{{
    {"M.K.", "MOD", 1080, "MOD ID \"M.K.\" found at", core::ScanOption::Mod4},
    {"FLT4", "MOD", 1080, "MOD ID \"FLT4\" found at", core::ScanOption::Mod4},
    {"M!K!", "MOD", 1080, "MOD ID \"M!K!\" found at", core::ScanOption::Mod4},
    {"6CHN", "MOD", 1080, "MOD ID \"6CHN\" found at", core::ScanOption::Mod6},
    {"8CHN", "MOD", 1080, "MOD ID \"8CHN\" found at", core::ScanOption::Mod8},
    {"FLT8", "MOD", 1080, "MOD ID \"FLT8\" found at", core::ScanOption::Mod8},
    {"SCRM", "S3M", 44, "S3M ID \"SCRM\" found at", core::ScanOption::S3m},
    {"!Scream!", "STM", 20, "STM ID \"!Scream!\" found at", core::ScanOption::Stm},
    {"BMOD2STM", "STM", 20, "STM ID \"BMOD2STM\" found at", core::ScanOption::ConvertedStm},
    {"if", "669", 0, "669 ID \"if\" found at", core::ScanOption::Titled669},
    {"if  ", "669", 0, "669 ID \"if  \" found at", core::ScanOption::Untitled669},
    {"MTM", "MTM", 0, "MTM ID \"MTM\" found at", core::ScanOption::Mtm},
    {"FAR\xFE", "FAR", 0, "FAR ID \"FAR\xFE\" found at", core::ScanOption::Far},
    {"MAS_UTrack_V", "ULT", 0, "ULT ID \"MAS_UTrack_V\" found at", core::ScanOption::Ult},
    {"AMF", "AMF", 0, "AMF ID \"AMF\" found at", core::ScanOption::Amf},
    {"PSM\xFE", "PSM", 0, "PSM ID \"PSM\xFE\" found at", core::ScanOption::Psm},
}};

// One bit per signature (bit i for kSignatures[i]).
using SignatureMask = std::uint32_t;

// The signatures that the given options enable.
SignatureMask enabledSignatures(const core::ScanOptions& options);

}  // namespace scan
