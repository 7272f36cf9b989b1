// The work of examining hits is bounded by the input: the examinations of one input share an
// allowance that is a multiple of its size, the stop flag ends an examination at its next read,
// a cut examination is never believed, and the false hits of a flood are told from a few bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "cli/file_scan.hpp"
#include "formats/examiners.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/bombs.hpp"
#include "support/extra_module_fixtures.hpp"
#include "support/module_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace {

using formats::Kind;
using formats::Verdict;
using formats::Work;

constexpr auto kUnbounded = std::numeric_limits<std::uint64_t>::max();

// Counts the bytes an examiner reads, and sets `stop` once `stopAfter` of them have been read.
class CountingSource final : public formats::Source {
  public:
    explicit CountingSource(std::string_view bytes, std::atomic<bool>* stop = nullptr,
                            std::uint64_t stopAfter = kUnbounded)
        : inner_(bytes), stop_(stop), stopAfter_(stopAfter) {}
    [[nodiscard]] std::uint64_t size() const override { return inner_.size(); }
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        bytes += out.size();
        inner_.read(offset, out);
        if (stop_ != nullptr && bytes >= stopAfter_) stop_->store(true);
    }
    mutable std::uint64_t bytes = 0;

  private:
    formats::MemorySource inner_;
    std::atomic<bool>* stop_;
    std::uint64_t stopAfter_;
};

struct BombCase {
    std::string name;
    Kind kind;
    std::string bytes;
};

std::vector<BombCase> bombs(std::size_t size) {
    return {
        {"mo3", Kind::MO3, fixtures::mo3Bomb(size)},
        {"it", Kind::IT, fixtures::itBomb(size)},
        {"umx", Kind::UMX, fixtures::umxBomb(size)},
        {"j2b", Kind::J2B, fixtures::j2bBomb(size)},
    };
}

// Where the kind's signatures put a module start in `bytes`, in order.
std::vector<std::uint64_t> hitStarts(Kind kind, const std::string& bytes) {
    std::vector<std::uint64_t> starts;
    for (const formats::Signature& sig : formats::formatOf(kind).signatures)
        for (auto at = bytes.find(sig.bytes); at != std::string::npos;
             at = bytes.find(sig.bytes, at + 1))
            if (at >= static_cast<std::size_t>(sig.headerOffset))
                starts.push_back(at - static_cast<std::uint64_t>(sig.headerOffset));
    std::sort(starts.begin(), starts.end());
    return starts;
}

struct RealModule {
    Kind kind;
    std::string bytes;
};

std::vector<RealModule> realModules() {
    std::string jn = fixtures::module669();
    jn.replace(0, 2, "JN");
    return {
        {Kind::MOD, fixtures::modModule()},
        {Kind::MOD, fixtures::modModule("EIGHT", "8CHN")},
        {Kind::S3M, fixtures::s3mModule()},
        {Kind::S3M, fixtures::s3mModule("PADDED", true)},
        {Kind::STM, fixtures::stmModule()},
        {Kind::F669, fixtures::module669()},
        {Kind::F669, fixtures::module669("")},
        {Kind::F669, jn},
        {Kind::MTM, fixtures::mtmModule()},
        {Kind::FAR, fixtures::farModule()},
        {Kind::ULT, fixtures::ultModule()},
        {Kind::AMF, fixtures::amfModule()},
        {Kind::AMF, fixtures::amfModule("DSMI 0.8", 8)},
        {Kind::AMF, fixtures::amfModule("DSMI 0.9", 9)},
        {Kind::PSM, fixtures::psmModule()},
        {Kind::XM, fixtures::xmModule()},
        {Kind::IT, fixtures::itModule()},
        {Kind::IT, fixtures::itModule("PACKED", true)},
        {Kind::UMX, fixtures::umxPackage(fixtures::itModule())},
        {Kind::J2B, fixtures::j2bModule()},
        {Kind::MED, fixtures::medModule()},
        {Kind::MED, fixtures::medModule("NO LENGTH", false)},
        {Kind::OKT, fixtures::oktModule()},
        {Kind::DBM, fixtures::dbmModule()},
        {Kind::DSM, fixtures::dsmModule()},
        {Kind::PTM, fixtures::ptmModule()},
        {Kind::GDM, fixtures::gdmModule()},
        {Kind::IMF, fixtures::imfModule()},
        {Kind::MO3, fixtures::mo3Module()},
        {Kind::MO3, fixtures::mo3Module("OLD", 4)},
    };
}

std::string describe(const formats::Examination& e) {
    return std::string(formats::verdictName(e.verdict)) + " " + std::to_string(e.length) + " " +
           e.reason;
}

// Every hit of each bomb examined in order with one allowance for the input, as the batch
// command does: what they read together stays within it, and none is taken for a module.
TEST(WorkBounds, TheHitsOfABombShareAnAllowanceOfAMultipleOfTheInput) {
    for (const BombCase& b : bombs(std::size_t{4} << 20)) {
        const std::uint64_t allowance = Work::allowanceFor(b.bytes.size());
        CountingSource source(b.bytes);
        Work work(allowance);
        source.setWork(&work);
        const auto starts = hitStarts(b.kind, b.bytes);
        ASSERT_GT(starts.size(), 1U) << b.name;
        std::size_t cut = 0;
        for (const std::uint64_t start : starts) {
            const auto e = formats::examine(formats::formatOf(b.kind), source, start);
            EXPECT_NE(e.verdict, Verdict::Exact)
                << b.name << " at " << start << ": " << describe(e);
            if (e.reason.find("not examined in full") != std::string::npos) ++cut;
        }
        EXPECT_LE(source.bytes, allowance) << b.name;
        // Unbounded, each of these bombs costs far more than the allowance: it runs out.
        EXPECT_TRUE(work.cut()) << b.name;
        EXPECT_GT(cut, 0U) << b.name;
    }
}

// The stop flag, set by the source itself once an examination has read a given amount, ends
// that examination at its next read: it is not believed, and little more is read.
TEST(WorkBounds, AStopSetDuringAnExaminationEndsItAtItsNextRead) {
    struct Case {
        std::string name;
        std::uint64_t stopAfter;
    };
    const std::vector<Case> cases = {{"it", 64 << 10}, {"umx", 256 << 10}, {"j2b", 256 << 10}};
    const auto all = bombs(std::size_t{4} << 20);
    for (const Case& c : cases) {
        const auto b =
            std::find_if(all.begin(), all.end(), [&](auto& x) { return x.name == c.name; });
        ASSERT_NE(b, all.end());
        std::atomic<bool> stop{false};
        CountingSource source(b->bytes, &stop, c.stopAfter);
        Work work(kUnbounded, &stop);
        source.setWork(&work);
        const auto e = formats::examine(formats::formatOf(b->kind), source, 0);
        EXPECT_TRUE(stop.load()) << c.name << ": the examination did not read that far";
        EXPECT_EQ(e.verdict, Verdict::Implausible) << c.name << ": " << describe(e);
        EXPECT_NE(e.reason.find("stopped"), std::string::npos) << c.name << ": " << e.reason;
        // The read that set the flag may be a checksum's block of 64 KiB: none follows it.
        EXPECT_LE(source.bytes, c.stopAfter + (64 << 10)) << c.name;
    }
}

TEST(WorkBounds, AStopSetBeforehandEndsEveryExaminationWithoutReading) {
    std::vector<std::pair<Kind, std::string>> inputs;
    for (const RealModule& m : realModules()) inputs.emplace_back(m.kind, m.bytes);
    for (const BombCase& b : bombs(std::size_t{1} << 20)) inputs.emplace_back(b.kind, b.bytes);
    for (const auto& [kind, bytes] : inputs) {
        const std::string_view name = formats::formatOf(kind).name;
        std::atomic<bool> stop{true};
        CountingSource source(bytes);
        Work work(kUnbounded, &stop);
        source.setWork(&work);
        const auto e = formats::examine(formats::formatOf(kind), source, 0);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << name << ": " << describe(e);
        EXPECT_NE(e.reason.find("stopped"), std::string::npos) << name << ": " << e.reason;
        EXPECT_EQ(source.bytes, 0U) << name;
        EXPECT_EQ(work.spent(), 0U) << name;
    }
}

// Real modules inside junk need a small part of their input's allowance; the same module whose
// examination the allowance cuts short anywhere is never exact.
TEST(WorkBounds, RealModulesFitTheirAllowanceAndACutOneIsNotExact) {
    for (const RealModule& m : realModules()) {
        const std::string_view name = formats::formatOf(m.kind).name;
        const std::string input = fixtures::filler(300, 4) + m.bytes + fixtures::filler(300, 5);
        std::uint64_t needed = 0;
        {
            formats::MemorySource source(input);
            Work work(Work::allowanceFor(input.size()));
            source.setWork(&work);
            const auto e = formats::examine(formats::formatOf(m.kind), source, 300);
            EXPECT_EQ(e.verdict, Verdict::Exact) << name << ": " << describe(e);
            EXPECT_FALSE(work.cut()) << name;
            needed = work.spent();
            EXPECT_LE(needed, 4 * input.size() + 64 * 1024) << name;
        }
        for (const std::uint64_t allowance : {std::uint64_t{0}, needed / 2, needed - 1}) {
            formats::MemorySource source(input);
            Work work(allowance);
            source.setWork(&work);
            const auto e = formats::examine(formats::formatOf(m.kind), source, 300);
            EXPECT_EQ(e.verdict, Verdict::Implausible)
                << name << " allowance " << allowance << ": " << describe(e);
            EXPECT_NE(e.reason.find("not examined in full"), std::string::npos) << e.reason;
        }
    }
}

// The header of an MO3's music data comes first: a header that makes no sense is told from the
// first piece unpacked, not after all 16 MiB the bomb claims.
TEST(WorkBounds, AnMo3HeaderIsJudgedBeforeItsMusicDataIsUnpacked) {
    const std::string bomb = fixtures::mo3Bomb(64);
    formats::MemorySource source(bomb);
    Work work(kUnbounded);
    source.setWork(&work);
    const auto e = formats::examine(formats::formatOf(Kind::MO3), source, 0);
    EXPECT_EQ(e.verdict, Verdict::Implausible) << describe(e);
    EXPECT_NE(e.reason.find("channel count 0"), std::string::npos) << e.reason;
    EXPECT_LT(work.spent(), 64U << 10);
}

// A flood of a signature that data may repeat: every hit is told from a few bytes before it is
// queued, by each kind that has such checks. The 669 and MOD examiners, whose signatures
// ordinary data holds most often, read no more than those bytes either.
TEST(FalseHitChecks, AFloodHitIsToldFromAFewBytes) {
    struct Case {
        Kind kind;
        std::string bytes;
        std::uint64_t start;
    };
    const std::string text(4096, 'a');
    std::vector<Case> cases = {
        {Kind::F669, fixtures::signatureFlood("if", 8192), 4000},
        {Kind::F669, text.substr(0, 1000) + "if you" + text, 1000},
        {Kind::F669, "JN" + text, 0},
        {Kind::MOD, fixtures::signatureFlood("M.K.", 8192), 8000 - 1080},
    };
    for (const formats::Format& f : formats::allFormats()) {
        if (f.mayBeModule == nullptr) continue;
        const formats::Signature& sig = f.signatures[0];
        const std::uint64_t hit = sig.bytes.size() * 1000;
        cases.push_back({f.kind, fixtures::signatureFlood(sig.bytes, 16384),
                         hit - static_cast<std::uint64_t>(sig.headerOffset)});
    }
    for (const Case& c : cases) {
        const auto& format = formats::formatOf(c.kind);
        ASSERT_NE(format.mayBeModule, nullptr) << format.name;
        CountingSource checked(c.bytes);
        EXPECT_FALSE(format.mayBeModule(checked, c.start)) << format.name << " at " << c.start;
        EXPECT_LE(checked.bytes, 48U) << format.name << " at " << c.start;
        CountingSource examined(c.bytes);
        const auto e = format.examine(examined, c.start);
        EXPECT_EQ(e.verdict, Verdict::Implausible) << format.name << " at " << c.start;
        if (c.kind == Kind::F669 || c.kind == Kind::MOD) {
            EXPECT_LE(examined.bytes, 6U) << format.name << " at " << c.start << ": " << e.reason;
        }
    }
}

TEST(FalseHitChecks, RealModulesPassThem) {
    for (const RealModule& m : realModules()) {
        const auto& format = formats::formatOf(m.kind);
        if (format.mayBeModule == nullptr) continue;
        const formats::MemorySource source(m.bytes);
        EXPECT_TRUE(format.mayBeModule(source, 0)) << format.name;
        EXPECT_EQ(format.examine(source, 0).verdict, Verdict::Exact) << format.name;
    }
}

std::vector<Kind> everyKind() {
    std::vector<Kind> kinds;
    for (const auto& f : formats::allFormats()) kinds.push_back(f.kind);
    return kinds;
}

cli::FileScan scanBytes(const std::string& bytes, cli::ScanSettings settings = {everyKind()}) {
    testing_support::TempDir d;
    const auto path = d.write("input.bin", bytes);
    const cli::Scanner scanner(std::move(settings));
    const cli::InputFile file(path);
    std::atomic<std::uint64_t> done{0};
    const std::atomic<bool> stop{false};
    cli::ScanBuffers buffers;
    return scanner.scan(file, buffers, done, stop);
}

// Modules between floods of the 669 and MOD signatures are found as before, and the flood's hits
// are counted as dropped (and listed when implausible hits are asked for).
TEST(FalseHitChecks, ModulesInsideAFloodAreStillFound) {
    const std::string ifs = fixtures::signatureFlood("if", 3000);
    const std::string tags = fixtures::signatureFlood("M.K.", 3000);
    const std::string m669 = fixtures::module669(), mod = fixtures::modModule();
    const std::string input = ifs + m669 + tags + mod + ifs;
    const auto result = scanBytes(input);
    ASSERT_EQ(result.found.size(), 2U);
    EXPECT_EQ(result.found[0].start, ifs.size());
    EXPECT_EQ(result.found[0].format->kind, Kind::F669);
    EXPECT_EQ(result.found[0].examination.verdict, Verdict::Exact);
    EXPECT_EQ(result.found[1].start, ifs.size() + m669.size() + tags.size());
    EXPECT_EQ(result.found[1].format->kind, Kind::MOD);
    EXPECT_EQ(result.found[1].examination.verdict, Verdict::Exact);
    EXPECT_GE(result.tally.implausibleDropped, 2 * ifs.size() / 2 + tags.size() / 4 - 300);
    EXPECT_FALSE(result.workSpent);

    cli::ScanSettings all{everyKind()};
    all.all = true;
    const auto listed = scanBytes(ifs, all);
    EXPECT_EQ(listed.found.size(), ifs.size() / 2);
}

// A bomb file spends its allowance, which the scan reports; real modules do not.
TEST(WorkBounds, TheScanSaysWhenAnInputsAllowanceRanOut) {
    EXPECT_TRUE(scanBytes(fixtures::j2bBomb(std::size_t{2} << 20)).workSpent);
    std::string modules;
    for (const RealModule& m : realModules()) modules += m.bytes + fixtures::filler(100, 9);
    const auto result = scanBytes(modules);
    EXPECT_FALSE(result.workSpent);
    EXPECT_FALSE(result.found.empty());
}

}  // namespace
