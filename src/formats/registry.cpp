// Every format with its signatures and examiner, in Kind order.
#include <array>

#include "formats/examiners.hpp"
#include "formats/format.hpp"

namespace formats {
namespace {

constexpr std::int64_t kModTag = 1080;
constexpr std::array<Signature, 43> kMod{{
    {"M.K.", kModTag}, {"M!K!", kModTag}, {"M&K!", kModTag}, {"N.T.", kModTag}, {"FLT4", kModTag},
    {"FLT8", kModTag}, {"CD81", kModTag}, {"OKTA", kModTag}, {"OCTA", kModTag}, {"1CHN", kModTag},
    {"2CHN", kModTag}, {"3CHN", kModTag}, {"4CHN", kModTag}, {"5CHN", kModTag}, {"6CHN", kModTag},
    {"7CHN", kModTag}, {"8CHN", kModTag}, {"9CHN", kModTag}, {"10CH", kModTag}, {"11CH", kModTag},
    {"12CH", kModTag}, {"13CH", kModTag}, {"14CH", kModTag}, {"15CH", kModTag}, {"16CH", kModTag},
    {"17CH", kModTag}, {"18CH", kModTag}, {"19CH", kModTag}, {"20CH", kModTag}, {"21CH", kModTag},
    {"22CH", kModTag}, {"23CH", kModTag}, {"24CH", kModTag}, {"25CH", kModTag}, {"26CH", kModTag},
    {"27CH", kModTag}, {"28CH", kModTag}, {"29CH", kModTag}, {"30CH", kModTag}, {"31CH", kModTag},
    {"32CH", kModTag}, {"TDZ4", kModTag}, {"FA08", kModTag},
}};
constexpr std::array<Signature, 1> kS3m{{{"SCRM", 44}}};
constexpr std::array<Signature, 2> kStm{{{"!Scream!", 20}, {"BMOD2STM", 20}}};
constexpr std::array<Signature, 2> k669{{{"if", 0}, {"JN", 0}}};
constexpr std::array<Signature, 1> kMtm{{{"MTM", 0}}};
constexpr std::array<Signature, 1> kFar{{{"FAR\xFE", 0}}};
constexpr std::array<Signature, 1> kUlt{{{"MAS_UTrack_V", 0}}};
constexpr std::array<Signature, 1> kAmf{{{"AMF", 0}}};
constexpr std::array<Signature, 2> kPsm{{{"PSM\xFE", 0}, {"PSM ", 0}}};
constexpr std::array<Signature, 1> kXm{{{"Extended Module: ", 0}}};
constexpr std::array<Signature, 1> kIt{{{"IMPM", 0}}};

constexpr std::array<Format, 11> kFormats{{
    {Kind::MOD, "MOD", "mod", kMod, examineMod},
    {Kind::S3M, "S3M", "s3m", kS3m, examineS3m},
    {Kind::STM, "STM", "stm", kStm, examineStm},
    {Kind::F669, "669", "669", k669, examine669},
    {Kind::MTM, "MTM", "mtm", kMtm, examineMtm},
    {Kind::FAR, "FAR", "far", kFar, examineFar},
    {Kind::ULT, "ULT", "ult", kUlt, examineUlt},
    {Kind::AMF, "AMF", "amf", kAmf, examineAmf},
    {Kind::PSM, "PSM", "psm", kPsm, examinePsm},
    {Kind::XM, "XM", "xm", kXm, examineXm},
    {Kind::IT, "IT", "it", kIt, examineIt},
}};

}  // namespace

std::span<const Format> allFormats() {
    return kFormats;
}

const Format& formatOf(Kind kind) {
    return kFormats[static_cast<std::size_t>(kind)];
}

std::string_view verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Exact:
            return "exact";
        case Verdict::Truncated:
            return "truncated";
        case Verdict::Implausible:
            break;
    }
    return "implausible";
}

}  // namespace formats
