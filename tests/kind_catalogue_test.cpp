// What holds for every kind of the registry, on every fixture of the kind catalogue: the module
// is exact alone, inside junk, back to back with another module and across the scan's block and
// range edges; cut at the end it is truncated; no header byte, however hostile, breaks what an
// examination promises; and a real player loads it with the counts it was built with.
#include "support/kind_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/file_scan.hpp"
#include "formats/format.hpp"
#include "formats/memory_source.hpp"
#include "support/examination_promises.hpp"
#include "support/module_fixtures.hpp"
#include "support/players.hpp"
#include "support/temp_dir.hpp"

namespace {

using fixtures::KindFixture;
using formats::Verdict;

const std::vector<KindFixture>& catalogue() {
    static const std::vector<KindFixture> rows = fixtures::kindCatalogue();
    return rows;
}

std::string describe(const formats::Examination& e) {
    return std::string(formats::verdictName(e.verdict)) + " " + std::to_string(e.length) + " (" +
           e.reason + ") \"" + e.title + "\"";
}

formats::Examination examineAt(const KindFixture& f, const std::string& input, std::size_t start) {
    const formats::MemorySource source(input);
    return formats::examine(formats::formatOf(f.kind), source, start);
}

// The signature of the fixture's kind that it carries, as the scan finds it.
const formats::Signature* carriedSignature(const KindFixture& f) {
    for (const formats::Signature& s : formats::formatOf(f.kind).signatures) {
        if (s.headerOffset < 0) continue;
        const auto at = static_cast<std::size_t>(s.headerOffset);
        if (f.module.compare(at, s.bytes.size(), s.bytes) == 0) return &s;
    }
    return nullptr;
}

// Whether the pre-check of a kind found by its structure passes at the fixture's start.
bool passesPreCheck(const KindFixture& f) {
    const formats::StructureFinder* finder = formats::formatOf(f.kind).structure;
    if (finder == nullptr || f.module.size() < finder->span) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(f.module.data());
    return finder->next(data, 0, 1) == 0;
}

TEST(KindCatalogue, EveryKindHasFixturesThatCarryOneOfItsSignatures) {
    std::set<formats::Kind> covered;
    std::set<std::string> names;
    for (const KindFixture& f : catalogue()) {
        EXPECT_TRUE(names.insert(f.name).second) << "two rows named " << f.name;
        // A kind with no signature is found by its structure: its pre-check passes instead.
        if (formats::formatOf(f.kind).structure != nullptr) {
            EXPECT_TRUE(passesPreCheck(f)) << f.name;
        } else {
            EXPECT_NE(carriedSignature(f), nullptr) << f.name;
        }
        covered.insert(f.kind);
    }
    for (const formats::Format& format : formats::allFormats())
        EXPECT_TRUE(covered.count(format.kind)) << format.name << " has no fixture";
}

TEST(KindCatalogue, ExactAloneInsideJunkAndBackToBack) {
    const std::string next = fixtures::modModule("NEXT");
    for (const KindFixture& f : catalogue()) {
        const std::string junk = fixtures::filler(777, 3);
        struct Placed {
            const char* what;
            std::string input;
            std::size_t start;
        };
        for (const Placed& p :
             {Placed{"alone", f.module, 0}, Placed{"in junk", junk + f.module + junk, junk.size()},
              Placed{"before a module", junk + f.module + next, junk.size()},
              Placed{"after itself", f.module + f.module, f.module.size()}}) {
            const auto e = examineAt(f, p.input, p.start);
            EXPECT_EQ(e.verdict, Verdict::Exact) << f.name << " " << p.what << ": " << describe(e);
            EXPECT_EQ(e.length, f.module.size()) << f.name << " " << p.what;
            EXPECT_EQ(e.title, f.title) << f.name << " " << p.what;
        }
    }
}

TEST(KindCatalogue, CutAtTheEndOfTheInputIsTruncatedAndSaysSo) {
    for (const KindFixture& f : catalogue()) {
        for (const std::size_t cut : {std::size_t{1}, f.module.size() / 3}) {
            const std::string input =
                fixtures::filler(500, 5) + f.module.substr(0, f.module.size() - cut);
            const auto e = examineAt(f, input, 500);
            EXPECT_EQ(e.verdict, Verdict::Truncated)
                << f.name << " cut " << cut << ": " << describe(e);
            EXPECT_GT(500 + e.length, input.size()) << f.name << " cut " << cut;
            EXPECT_NE(e.reason.find("past the end"), std::string::npos)
                << f.name << " cut " << cut << ": " << e.reason;
        }
    }
}

// The batch command's scan, on a file where each fixture sits across the edge of a block and
// of a range (its signature split there, or its start before the edge and its signature after
// it), back to back with a second module: both are found whole, once, at their offsets.
TEST(KindCatalogue, TheScanFindsEachWholeAcrossBlockAndRangeEdges) {
    std::vector<formats::Kind> kinds;
    for (const auto& format : formats::allFormats()) kinds.push_back(format.kind);
    const cli::Scanner scanner(cli::ScanSettings{kinds});
    const testing_support::TempDir dir;
    const std::string next = fixtures::s3mModule("NEXT");
    for (const KindFixture& f : catalogue()) {
        const formats::StructureFinder* finder = formats::formatOf(f.kind).structure;
        const formats::Signature* s = carriedSignature(f);
        ASSERT_TRUE(s != nullptr || finder != nullptr) << f.name;
        const auto sigAt = s != nullptr ? static_cast<std::size_t>(s->headerOffset) : 0;
        for (const std::size_t edge :
             {cli::Scanner::kBlockSize, static_cast<std::size_t>(cli::Scanner::kRangeSize)}) {
            // Split after the signature's first byte; starting one byte before the edge; the
            // signature the first thing after the edge. A kind found by structure: its header
            // across the edge, with its last byte or half of it after the edge.
            std::vector<std::size_t> starts{edge - sigAt - 1, edge - 1};
            if (sigAt > 0) starts.push_back(edge - sigAt);
            if (finder != nullptr) {
                starts.push_back(edge - finder->span + 1);
                starts.push_back(edge - finder->span / 2);
            }
            for (const std::size_t start : starts) {
                const std::string bytes =
                    fixtures::filler(start, 9) + f.module + next + fixtures::filler(1000, 10);
                const cli::InputFile file(dir.write("edge.bin", bytes));
                std::atomic<std::uint64_t> done{0};
                const std::atomic<bool> stop{false};
                cli::ScanBuffers buffers;
                const auto result = scanner.scan(file, buffers, done, stop);
                ASSERT_FALSE(result.error) << f.name;
                const std::string where = f.name + " at " + std::to_string(start);
                ASSERT_EQ(result.found.size(), 2u) << where;
                EXPECT_EQ(result.found[0].start, start) << where;
                EXPECT_EQ(result.found[0].format->kind, f.kind) << where;
                EXPECT_EQ(result.found[0].examination.verdict, Verdict::Exact) << where;
                EXPECT_EQ(result.found[0].extent, f.module.size()) << where;
                EXPECT_EQ(result.found[1].start, start + f.module.size()) << where;
                EXPECT_EQ(result.found[1].saved, next.size()) << where;
            }
        }
    }
}

// A kind found by its structure, where the scan examines it in full: at the input's start, right
// after another module, and right after itself; each found whole and said to be found so.
TEST(KindCatalogue, TheScanFindsAKindWithoutSignatureAtTheStartAndAfterAModule) {
    std::vector<formats::Kind> kinds;
    for (const auto& format : formats::allFormats()) kinds.push_back(format.kind);
    const cli::Scanner scanner(cli::ScanSettings{kinds});
    const testing_support::TempDir dir;
    const std::string before = fixtures::s3mModule("BEFORE");
    for (const KindFixture& f : catalogue()) {
        if (formats::formatOf(f.kind).structure == nullptr) continue;
        struct Placed {
            const char* what;
            std::string input;
            std::vector<std::size_t> starts;  // of the fixture's copies
        };
        for (const Placed& p :
             {Placed{"alone", f.module, {0}},
              Placed{"after a module", before + f.module, {before.size()}},
              Placed{"after itself", f.module + f.module, {0, f.module.size()}}}) {
            const cli::InputFile file(dir.write("placed.bin", p.input));
            std::atomic<std::uint64_t> done{0};
            const std::atomic<bool> stop{false};
            cli::ScanBuffers buffers;
            const auto result = scanner.scan(file, buffers, done, stop);
            ASSERT_FALSE(result.error) << f.name;
            const std::string where = f.name + " " + p.what;
            std::vector<std::size_t> starts;
            for (const cli::Found& found : result.found) {
                if (found.format->kind != f.kind) continue;
                starts.push_back(found.start);
                EXPECT_EQ(found.examination.verdict, Verdict::Exact) << where;
                EXPECT_EQ(found.extent, f.module.size()) << where;
                EXPECT_EQ(found.examination.reason, "found by its structure") << where;
            }
            EXPECT_EQ(starts, p.starts) << where;
            EXPECT_EQ(result.found.size(), p.starts.size() + (p.starts[0] > 0 ? 1 : 0)) << where;
        }
    }
}

// Each header byte in turn, and each pair of bytes, set to the values that most often break a
// reader (0, all ones, the sign bit): whatever the examiner then makes of the hit, it keeps
// every promise of an examination and reads no more than the input's allowance.
TEST(KindCatalogue, HostileHeaderBytesBreakNoPromise) {
    for (const KindFixture& f : catalogue()) {
        const formats::Format& format = formats::formatOf(f.kind);
        const std::string junk = fixtures::filler(64, 11);
        const std::size_t header = std::min<std::size_t>(f.module.size(), 1600);
        for (std::size_t at = 0; at < header; ++at) {
            for (const int width : {1, 2}) {
                for (const char value : {'\x00', '\xFF', '\x80'}) {
                    std::string input = junk + f.module + junk;
                    for (int i = 0; i < width && at + i < f.module.size(); ++i)
                        input[junk.size() + at + i] = value;
                    const auto bytes = std::span(
                        reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
                    testing_support::CountedSource source(bytes);
                    formats::Work work(formats::Work::allowanceFor(input.size()));
                    source.setWork(&work);
                    const auto e = formats::examine(format, source, junk.size());
                    const std::string broken =
                        testing_support::brokenPromise(format, bytes, source, junk.size(), e);
                    ASSERT_EQ(broken, "")
                        << f.name << ": byte " << at << " (" << width << " wide) set to "
                        << int(std::uint8_t(value)) << ": " << describe(e);
                    ASSERT_FALSE(work.cut())
                        << f.name << ": byte " << at << " set to " << int(std::uint8_t(value))
                        << " spends " << work.spent() << " units on " << input.size() << " bytes";
                }
            }
        }
    }
}

// The range search's pre-check of a kind found by its structure passes at the fixture's header
// wherever it lies in the bytes searched (in the groups of starts the finders try together or
// alone, at a group's first or last start, among the starts taken one by one at the end), and
// nowhere else: in zeros and in junk.
TEST(KindCatalogue, APreCheckFindsItsKindsHeaderAtEachOffsetAndNothingElse) {
    for (const KindFixture& f : catalogue()) {
        const formats::StructureFinder* finder = formats::formatOf(f.kind).structure;
        if (finder == nullptr) continue;
        const std::string header = f.module.substr(0, finder->span);
        for (const bool junk : {false, true}) {
            for (std::size_t at = 0; at < 1300; ++at) {
                const std::size_t starts = 1301;  // searched: [0, starts)
                std::string bytes = junk ? fixtures::filler(starts + finder->span, 21)
                                         : std::string(starts + finder->span, '\0');
                bytes.replace(at, header.size(), header);
                const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
                const std::string where = f.name + (junk ? " in junk at " : " in zeros at ");
                ASSERT_EQ(finder->next(data, 0, starts), at) << where << at;
                ASSERT_EQ(finder->next(data, at + 1, starts), starts)
                    << where << at << ", after it";
            }
        }
    }
}

// A hit in the last bytes of the input: the examiner reads its header past the input's end
// (as zeros), never outside what it read, and never calls it exact. For a kind found by its
// structure this is where the scan examines it after a module that ends near the input's end.
TEST(KindCatalogue, AHitInTheLastBytesOfTheInputIsNeverExact) {
    for (const KindFixture& f : catalogue()) {
        const formats::Format& format = formats::formatOf(f.kind);
        for (const std::size_t keep : {0u, 1u, 4u, 12u, 40u, 100u, 255u, 257u, 600u}) {
            if (keep >= f.module.size()) continue;
            const std::string input = fixtures::filler(300, 12) + f.module.substr(0, keep);
            const auto bytes =
                std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            testing_support::CountedSource source(bytes);
            formats::Work work(formats::Work::allowanceFor(input.size()));
            source.setWork(&work);
            const auto e = formats::examine(format, source, 300);
            EXPECT_NE(e.verdict, Verdict::Exact)
                << f.name << " keeping " << keep << ": " << describe(e);
            EXPECT_EQ(testing_support::brokenPromise(format, bytes, source, 300, e), "")
                << f.name << " keeping " << keep;
        }
    }
}

using testing_support::infoField;
using testing_support::installed;
using testing_support::runForOutput;

TEST(KindCatalogue, OpenmptLoadsEachWithTheCountsItWasBuiltWith) {
    if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
    const testing_support::TempDir dir;
    for (const KindFixture& f : catalogue()) {
        if (f.playerType.empty()) continue;
        const std::string path =
            dir.write("fixture." + std::string(formats::formatOf(f.kind).ext), f.module);
        const std::string out = runForOutput("openmpt123 --info '" + path + "'");
        SCOPED_TRACE(f.name + ":\n" + out);
        EXPECT_EQ(out.find("error"), std::string::npos);
        EXPECT_EQ(infoField(out, "Type.......: ").substr(0, f.playerType.size() + 2),
                  f.playerType + " (");
        EXPECT_NE(infoField(out, "Duration...: "), "00:00.000");
        if (f.channels >= 0) {
            EXPECT_EQ(infoField(out, "Channels...: "), std::to_string(f.channels));
        }
        if (f.patterns >= 0) {
            EXPECT_EQ(infoField(out, "Patterns...: "), std::to_string(f.patterns));
        }
        if (f.samples >= 0) {
            EXPECT_EQ(infoField(out, "Samples....: "), std::to_string(f.samples));
        }
    }
}

TEST(KindCatalogue, XmpRecognisesEach) {
    if (!installed("xmp")) GTEST_SKIP() << "xmp is not installed";
    const testing_support::TempDir dir;
    for (const KindFixture& f : catalogue()) {
        if (!f.xmpLoads) continue;
        const std::string path =
            dir.write("fixture." + std::string(formats::formatOf(f.kind).ext), f.module);
        const std::string out = runForOutput("xmp --load-only '" + path + "'");
        EXPECT_NE(out.find("Module type"), std::string::npos) << f.name << ":\n" << out;
        EXPECT_EQ(out.find("rror"), std::string::npos) << f.name << ":\n" << out;
    }
}

}  // namespace
