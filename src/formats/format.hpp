// What the formats library tells about a module found in some input: its exact length, whether
// it is a module at all, and its title. Pure functions over a random-access source; nothing here
// knows about files, channels, prompts or the screen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace formats {

// The work that the examinations of one input may do together, in units of about one byte read,
// unpacked or checksummed, and the flag that asks them to stop. Once the allowance is spent or
// the flag is seen set, every later request is refused: the examination in hand and all later
// ones end without reading, and their results are not to be believed (`examine` below).
class Work {
  public:
    // What the examinations of an input of `size` bytes may do: far more than any real module
    // needs (each is read, unpacked or checksummed about once), a small multiple of the input.
    static constexpr std::uint64_t kPerInputByte = 16;
    static constexpr std::uint64_t kConstant = std::uint64_t{8} << 20;
    static constexpr std::uint64_t allowanceFor(std::uint64_t size) {
        return size > (~std::uint64_t{0} - kConstant) / kPerInputByte
                   ? ~std::uint64_t{0}
                   : size * kPerInputByte + kConstant;
    }

    explicit Work(std::uint64_t allowance, const std::atomic<bool>* stop = nullptr)
        : left_(allowance), stop_(stop) {}

    // Takes `units` of the allowance; false, now and from then on, when they are not there or
    // the stop flag is set.
    bool spend(std::uint64_t units) {
        if (cut_) return false;
        if (units > left_ || (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
            cut_ = true;
            return false;
        }
        left_ -= units;
        spent_ += units;
        return true;
    }
    // Whether a request has been refused: the examinations from then on were cut short.
    [[nodiscard]] bool cut() const { return cut_; }
    [[nodiscard]] bool stopRequested() const {
        return stop_ != nullptr && stop_->load(std::memory_order_relaxed);
    }
    [[nodiscard]] std::uint64_t spent() const { return spent_; }

  private:
    std::uint64_t left_;
    std::uint64_t spent_ = 0;
    const std::atomic<bool>* stop_;
    bool cut_ = false;
};

// Random access to an input of known size. Bytes past the end read as zero.
class Source {
  public:
    virtual ~Source() = default;
    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes at `offset`; the part past the end (or all of it) is zero.
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

    // The work allowance the examinations of this input draw on; none means unbounded.
    void setWork(Work* work) { work_ = work; }
    [[nodiscard]] Work* work() const { return work_; }
    // Takes `units` from the allowance; false when the examination must end now.
    bool spend(std::uint64_t units) const { return work_ == nullptr || work_->spend(units); }
    // Whether the examination in hand has been cut short (allowance spent or stop asked).
    [[nodiscard]] bool cut() const { return work_ != nullptr && work_->cut(); }

  private:
    Work* work_ = nullptr;
};

enum class Verdict { Exact, Truncated, Implausible };

// The nine kinds of the interactive scan, then those only the batch command looks for.
// clang-format off
enum class Kind : std::uint8_t {
    MOD, S3M, STM, F669, MTM, FAR, ULT, AMF, PSM, XM, IT,
    UMX, J2B, MED, OKT, DBM, DSM, PTM, GDM, IMF, MO3,
    DTM, MDL, STX, RTM, FNK, LIQ,
    ICE, SFX, DIGI, DSYM, ABK,
    ASYLUM, AMS, DMF, MT2, PLM,
    EMOD, PT36, OLDMED, MGT, SYMMOD, MUSX, FUCHS,
    M15, PRU1, PRU2,
    P4X, IMS
};
// clang-format on
// How many kinds there are: the registry has a row for each (checked where it is compiled).
inline constexpr Kind kLastKind = Kind::IMS;
inline constexpr std::size_t kKindCount = static_cast<std::size_t>(kLastKind) + 1;

// The interactive scan keeps a fixed signature table of its own with the first nine kinds; the
// kinds from XM on are found by the batch command alone.
constexpr bool inInteractiveScan(Kind kind) {
    return kind < Kind::XM;
}

// A module carried inside a container (the music export of an Unreal package): where its bytes
// lie, counted from the container's start, and what kind of module they are.
struct InnerModule {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    Kind kind = Kind::MOD;
};

// How well a module's computed length is known: Known, the end was computed; headers that lie
// past the input's end read as zero, which makes a walk over them stop short (AtLeast) or guess
// (About); Unknown, the end was not computed at all (the length is the rest of the input).
enum class Bound { Known, AtLeast, About, Unknown };

struct Examination {
    // Bytes from the module's start to its computed end (may lie past the input's end).
    std::uint64_t length = 0;
    Verdict verdict = Verdict::Implausible;
    // Why a hit is implausible or truncated, for a user to read ("sample count 212 > 64",
    // "ends 1200 bytes past the end of the input"); empty for an exact module.
    std::string reason;
    // The title's bytes as stored (CP437), NUL padding and trailing blanks removed.
    std::string title;
    // Set for a container (UMX): the module to carve instead of the whole container. `length`
    // above is still the container's own; `title` is the name the container gives the module.
    std::optional<InnerModule> inner;
    // How well `length` is known. An exact module's is always Known: "exact" means that its end
    // was computed and lies inside the input.
    Bound bound = Bound::Known;
};

// A byte string that marks a module: `bytes` stand `headerOffset` bytes after its start.
struct Signature {
    std::string_view bytes;
    std::int64_t headerOffset;
};

using Examiner = Examination (*)(const Source& source, std::uint64_t start);

// How a kind without a signature is found: by its structure. The batch scan examines it in
// full where a module may well begin (the input's start, the end of each module accepted), and
// elsewhere runs `next`, a pre-check on the bytes in memory cheap enough for every position:
// the first start in [from, to) whose `span` bytes from `data + start` pass it, else `to`
// (`data` holds `to - 1 + span` bytes). It passes only where `examine` may find a module.
struct StructureFinder {
    std::size_t span;
    std::size_t (*next)(const std::uint8_t* data, std::size_t from, std::size_t to);
};

struct Format {
    Kind kind;
    std::string_view name;  // "MOD", "S3M", ..., "XM", "IT"
    std::string_view ext;   // "mod", "s3m", ...
    std::span<const Signature> signatures;
    Examiner examine;
    // For kinds whose signatures many false hits share: a few cheap checks, false when `examine`
    // would find the hit implausible, so that a flood of hits can be told without examining
    // each. Reads only a few bytes; none for the other kinds.
    bool (*mayBeModule)(const Source& source, std::uint64_t start) = nullptr;
    // For a kind with no signature: how it is found instead; none for the others.
    const StructureFinder* structure = nullptr;
};

// Runs the format's examiner on the hit at `start`. When the source's work allowance ran out or a
// stop was asked during it, the examination was cut short: its result is implausible whatever
// the bytes read so far said, with a reason that says why.
Examination examine(const Format& format, const Source& source, std::uint64_t start);

// Every format, in Kind order.
std::span<const Format> allFormats();
const Format& formatOf(Kind kind);

std::string_view verdictName(Verdict verdict);
std::string_view boundName(Bound bound);  // "known", "at least", "about", "unknown"  // "exact",
                                          // "truncated", "implausible"

}  // namespace formats
