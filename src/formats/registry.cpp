// Every format with its signatures and examiner, in Kind order.
#include <array>
#include <string>

#include "formats/block.hpp"
#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/mod_tags.hpp"

namespace formats {
namespace {

// Every MOD tag, where it stands in the header.
constexpr auto kMod = [] {
    std::array<Signature, kModTags.size()> signatures{};
    for (std::size_t i = 0; i < kModTags.size(); ++i) signatures[i] = {kModTags[i].tag, 1080};
    return signatures;
}();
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
// Kinds from here on are found only by the batch command.
constexpr std::array<Signature, 1> kUmx{{{"\xC1\x83\x2A\x9E", 0}}};
constexpr std::array<Signature, 2> kJ2b{{{"MUSE\xDE\xAD\xBE\xAF", 0}, {"MUSE\xDE\xAD\xBA\xBE", 0}}};
constexpr std::array<Signature, 4> kMed{{{"MMD0", 0}, {"MMD1", 0}, {"MMD2", 0}, {"MMD3", 0}}};
constexpr std::array<Signature, 1> kOkt{{{"OKTASONG", 0}}};
constexpr std::array<Signature, 1> kDbm{{{"DBM0", 0}}};
// The RIFF form ("RIFF", size, "DSMF") and the older one that starts with "DSMF".
constexpr std::array<Signature, 2> kDsm{{{"DSMF", 8}, {"DSMF", 0}}};
constexpr std::array<Signature, 1> kPtm{{{"PTMF", 44}}};
constexpr std::array<Signature, 1> kGdm{{{"GDM\xFE", 0}}};
constexpr std::array<Signature, 1> kImf{{{"IM10", 60}}};
constexpr std::array<Signature, 1> kMo3{{{"MO3", 0}}};
constexpr std::array<Signature, 1> kPru1{{{"SNT.", 1080}}};
constexpr std::array<Signature, 1> kPru2{{{"SNT!", 0}}};

constexpr std::array<Format, kKindCount> kFormats{{
    {Kind::MOD, "MOD", "mod", kMod, examineMod, mayBeMod},
    {Kind::S3M, "S3M", "s3m", kS3m, examineS3m, mayBeS3m},
    {Kind::STM, "STM", "stm", kStm, examineStm},
    {Kind::F669, "669", "669", k669, examine669, mayBe669},
    {Kind::MTM, "MTM", "mtm", kMtm, examineMtm, mayBeMtm},
    {Kind::FAR, "FAR", "far", kFar, examineFar, mayBeFar},
    {Kind::ULT, "ULT", "ult", kUlt, examineUlt},
    {Kind::AMF, "AMF", "amf", kAmf, examineAmf, mayBeAmf},
    {Kind::PSM, "PSM", "psm", kPsm, examinePsm, mayBePsm},
    {Kind::XM, "XM", "xm", kXm, examineXm},
    {Kind::IT, "IT", "it", kIt, examineIt, mayBeIt},
    {Kind::UMX, "UMX", "umx", kUmx, examineUmx, mayBeUmx},
    {Kind::J2B, "J2B", "j2b", kJ2b, examineJ2b},
    {Kind::MED, "MED", "med", kMed, examineMed, mayBeMed},
    {Kind::OKT, "OKT", "okt", kOkt, examineOkt},
    {Kind::DBM, "DBM", "dbm", kDbm, examineDbm},
    {Kind::DSM, "DSM", "dsm", kDsm, examineDsm, mayBeDsm},
    {Kind::PTM, "PTM", "ptm", kPtm, examinePtm, mayBePtm},
    {Kind::GDM, "GDM", "gdm", kGdm, examineGdm, mayBeGdm},
    {Kind::IMF, "IMF", "imf", kImf, examineImf, mayBeImf},
    {Kind::MO3, "MO3", "mo3", kMo3, examineMo3, mayBeMo3},
    // Found by its structure, with no signature.
    {Kind::M15, "M15", "stk", {}, examineM15, nullptr, &kM15Structure},
    {Kind::PRU1, "PRU1", "pru1", kPru1, examinePru1, mayBePru1},
    {Kind::PRU2, "PRU2", "pru2", kPru2, examinePru2, mayBePru2},
}};

// One row per kind, in the order of the enum, so that `formatOf` can index the table. A kind is
// found one way: by its signatures, or by its structure (a finder and no signature).
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        const Format& f = kFormats[i];
        const bool bySignature = !f.signatures.empty() && f.structure == nullptr;
        const bool byStructure = f.signatures.empty() && f.structure != nullptr &&
                                 f.structure->span > 0 && f.structure->next != nullptr;
        if (static_cast<std::size_t>(f.kind) != i || f.name.empty() || f.ext.empty() ||
            !(bySignature || byStructure) || f.examine == nullptr)
            return false;
    }
    return true;
}
static_assert(rowsInKindOrder(),
              "a registry row missing, out of Kind order, or without name, examiner, or one way "
              "to be found (signatures or a structure finder)");

}  // namespace

std::span<const Format> allFormats() {
    return kFormats;
}

const Format& formatOf(Kind kind) {
    return kFormats[static_cast<std::size_t>(kind)];
}

Examination examine(const Format& format, const Source& source, std::uint64_t start) {
    // Once the allowance is spent, every later hit of the input is cut at its first read: it is
    // not examined at all.
    Examination e = source.cut() ? Examination{} : format.examine(source, start);
    if (!source.cut()) {
        // Exact only where the end was computed and lies inside the input.
        if (e.verdict == Verdict::Exact &&
            (e.bound != Bound::Known || offsetAdd(start, e.length) > source.size()))
            e.verdict = Verdict::Truncated;
        if (e.verdict == Verdict::Exact) e.bound = Bound::Known;
        return e;
    }
    e.length = 0;
    e.verdict = Verdict::Implausible;
    e.reason = source.work()->stopRequested()
                   ? "not examined in full: the scan was stopped"
                   : "not examined in full: the work allowed for this input is spent";
    e.inner.reset();
    return e;
}

std::string_view boundName(Bound bound) {
    switch (bound) {
        case Bound::Known:
            return "known";
        case Bound::AtLeast:
            return "at least";
        case Bound::About:
            return "about";
        case Bound::Unknown:
            break;
    }
    return "unknown";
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
