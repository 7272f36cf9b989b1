// The scan signatures and the scan options that switch them on, as data in one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scan {

inline constexpr std::size_t kSignatureCount = 16;
inline constexpr std::size_t kOptionCount = 13;
// The scan pass reads and the extraction copies in blocks of at most this many bytes.
inline constexpr std::int64_t kChunkSize = 32000;

struct Signature {
    std::string_view bytes;       // compared byte for byte, case-sensitively
    std::string_view kind;        // "MOD", "S3M", ...
    std::int64_t headerOffset;    // offset of the signature's first byte inside its module
    std::string_view hitMessage;  // the status text of a hit, before the offset's number text
    std::size_t option;           // index into kScanOptions
};

struct ScanOption {
    std::string_view checkBox;    // control name on frmQuellmoxScan, e.g. "chkMOD4"
    std::string_view lookupName;  // the upper-case name the scan pass asks for, e.g. "CHKMOD4"
};

inline constexpr std::array<ScanOption, kOptionCount> kScanOptions{{
    {"chkMOD4", "CHKMOD4"},
    {"chkMOD6", "CHKMOD6"},
    {"chkMOD8", "CHKMOD8"},
    {"chkS3M", "CHKS3M"},
    {"chkSTM1", "CHKSTM1"},
    {"chkSTM2", "CHKSTM2"},
    {"chk669T", "CHK669T"},
    {"chk669UT", "CHK669UT"},
    {"chkMTM", "CHKMTM"},
    {"chkFAR", "CHKFAR"},
    {"chkULT", "CHKULT"},
    {"chkAMF", "CHKAMF"},
    {"chkPSM", "CHKPSM"},
}};

// In the order in which every chunk is searched and its hits recorded.
inline constexpr std::array<Signature, kSignatureCount> kSignatures{{
    {"M.K.", "MOD", 1080, "MOD ID \"M.K.\" found at", 0},
    {"FLT4", "MOD", 1080, "MOD ID \"FLT4\" found at", 0},
    {"M!K!", "MOD", 1080, "MOD ID \"M!K!\" found at", 0},
    {"6CHN", "MOD", 1080, "MOD ID \"6CHN\" found at", 1},
    {"8CHN", "MOD", 1080, "MOD ID \"8CHN\" found at", 2},
    {"FLT8", "MOD", 1080, "MOD ID \"FLT8\" found at", 2},
    {"SCRM", "S3M", 44, "S3M ID \"SCRM\" found at", 3},
    {"!Scream!", "STM", 20, "STM ID \"!Scream!\" found at", 4},
    {"BMOD2STM", "STM", 20, "STM ID \"BMOD2STM\" found at", 5},
    {"if", "669", 0, "669 ID \"if\" found at", 6},
    {"if  ", "669", 0, "669 ID \"if  \" found at", 7},
    {"MTM", "MTM", 0, "MTM ID \"MTM\" found at", 8},
    {"FAR\xFE", "FAR", 0, "FAR ID \"FAR\xFE\" found at", 9},
    {"MAS_UTrack_V", "ULT", 0, "ULT ID \"MAS_UTrack_V\" found at", 10},
    {"AMF", "AMF", 0, "AMF ID \"AMF\" found at", 11},
    {"PSM\xFE", "PSM", 0, "PSM ID \"PSM\xFE\" found at", 12},
}};

// One bit per signature (bit i for kSignatures[i]).
using SignatureMask = std::uint32_t;

// The signatures that the given options enable; optionOn[i] belongs to kScanOptions[i].
SignatureMask enabledSignatures(const std::array<bool, kOptionCount>& optionOn);

}  // namespace scan
