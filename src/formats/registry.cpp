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
// Kinds of the PC trackers.
constexpr std::array<Signature, 1> kDtm{{{"D.T.", 0}}};
constexpr std::array<Signature, 1> kMdl{{{"DMDL", 0}}};
constexpr std::array<Signature, 1> kStx{{{"SCRM", 60}}};
constexpr std::array<Signature, 1> kRtm{{{"RTMM", 0}}};
constexpr std::array<Signature, 1> kFnk{{{"Funk", 0}}};
// Liquid Tracker's form and the older one that starts with "NO" and two zeros.
constexpr std::array<Signature, 2> kLiq{
    {{"Liquid Module:", 0}, {std::string_view("NO\0\0", 4), 0}}};
// Ice Tracker and Soundtracker 2.6 (its tag ends in a NUL).
constexpr std::array<Signature, 2> kIce{{{"IT10", 1464}, {std::string_view("MTN\0", 4), 1464}}};
// SoundFX 1.x (15 samples) and 2.0 (31 samples).
constexpr std::array<Signature, 2> kSfx{{{"SONG", 60}, {"SO31", 124}}};
constexpr std::array<Signature, 1> kDigi{{{"DIGI Booster module", 0}}};
constexpr std::array<Signature, 1> kDsym{{{"\x02\x01\x13\x13\x14\x12\x01\x0B", 0}}};
constexpr std::array<Signature, 1> kAbk{{{"AmBk", 0}}};
constexpr std::array<Signature, 1> kAsylum{
    {{std::string_view("ASYLUM Music Format V1.0\0", 25), 0}}};
constexpr std::array<Signature, 2> kAms{{{"Extreme", 0}, {"AMShdr\x1A", 0}}};
constexpr std::array<Signature, 1> kDmf{{{"DDMF", 0}}};
constexpr std::array<Signature, 1> kMt2{{{"MT20", 0}}};
constexpr std::array<Signature, 1> kPlm{{{"PLM\x1A", 0}}};
// IFF FORMs: the form type stands after "FORM" and its size.
constexpr std::array<Signature, 1> kEmod{{{"EMOD", 8}}};
constexpr std::array<Signature, 1> kPt36{{{"MODL", 8}}};
constexpr std::array<Signature, 3> kOldMed{{{"MED\x02", 0}, {"MED\x03", 0}, {"MED\x04", 0}}};
// Megatracker: "\xBDMCS" after "MGT" and the version byte, which the cheap check looks at.
constexpr std::array<Signature, 1> kMgt{{{"\xBDMCS", 4}}};
constexpr std::array<Signature, 1> kSymmod{{{"SymM", 0}}};
constexpr std::array<Signature, 1> kMusx{{{"MUSX", 0}}};
// Fuchs Tracker: "SONG" after its 192-byte header, a word common in data, hence the cheap check.
constexpr std::array<Signature, 1> kFuchs{{{"SONG", 192}}};
constexpr std::array<Signature, 1> kPru1{{{"SNT.", 1080}}};
constexpr std::array<Signature, 1> kPru2{{{"SNT!", 0}}};
// Group packers: the packed ProTracker variants of games.
constexpr std::array<Signature, 3> kP4x{{{"P40A", 0}, {"P40B", 0}, {"P41A", 0}}};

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
    {Kind::DTM, "DTM", "dtm", kDtm, examineDtm, mayBeDtm},
    {Kind::MDL, "MDL", "mdl", kMdl, examineMdl, mayBeMdl},
    {Kind::STX, "STX", "stx", kStx, examineStx, mayBeStx},
    {Kind::RTM, "RTM", "rtm", kRtm, examineRtm, mayBeRtm},
    {Kind::FNK, "FNK", "fnk", kFnk, examineFnk, mayBeFnk},
    {Kind::LIQ, "LIQ", "liq", kLiq, examineLiq, mayBeLiq},
    {Kind::ICE, "ICE", "ice", kIce, examineIce, mayBeIce},
    {Kind::SFX, "SFX", "sfx", kSfx, examineSfx, mayBeSfx},
    {Kind::DIGI, "DIGI", "digi", kDigi, examineDigi},
    {Kind::DSYM, "DSYM", "dsym", kDsym, examineDsym},
    {Kind::ABK, "ABK", "abk", kAbk, examineAbk, mayBeAbk},
    {Kind::ASYLUM, "ASYLUM", "amf", kAsylum, examineAsylum},
    {Kind::AMS, "AMS", "ams", kAms, examineAms, mayBeAms},
    {Kind::DMF, "DMF", "dmf", kDmf, examineDmf, mayBeDmf},
    {Kind::MT2, "MT2", "mt2", kMt2, examineMt2, mayBeMt2},
    {Kind::PLM, "PLM", "plm", kPlm, examinePlm, mayBePlm},
    {Kind::EMOD, "EMOD", "emod", kEmod, examineEmod, mayBeEmod},
    {Kind::PT36, "PT36", "pt36", kPt36, examinePt36, mayBePt36},
    {Kind::OLDMED, "OLDMED", "med", kOldMed, examineMedOld},
    {Kind::MGT, "MGT", "mgt", kMgt, examineMgt, mayBeMgt},
    {Kind::SYMMOD, "SYMMOD", "symmod", kSymmod, examineSymmod},
    {Kind::MUSX, "MUSX", "musx", kMusx, examineMusx},
    {Kind::FUCHS, "FUCHS", "fuchs", kFuchs, examineFuchs, mayBeFuchs},
    // Found by its structure, with no signature.
    {Kind::M15, "M15", "stk", {}, examineM15, nullptr, &kM15Structure},
    {Kind::PRU1, "PRU1", "pru1", kPru1, examinePru1, mayBePru1},
    {Kind::PRU2, "PRU2", "pru2", kPru2, examinePru2, mayBePru2},
    {Kind::P4X, "P4X", "p4x", kP4x, examineP4x, mayBeP4x},
    {Kind::IMS, "IMS", "ims", {}, examineIms, nullptr, &kImsStructure},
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
