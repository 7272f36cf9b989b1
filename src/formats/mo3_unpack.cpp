#include "formats/mo3_unpack.hpp"

#include <algorithm>

namespace formats {
namespace {

constexpr std::uint32_t kMaxGamma = 1u << 24;
// Unpacked bytes are charged to the work allowance this many at a time.
constexpr std::size_t kChargeStep = 4096;

}  // namespace

Mo3Unpacker::Mo3Unpacker(const Source& source, std::uint64_t start, std::uint64_t at,
                         std::uint64_t limit, std::size_t size)
    : source_(source), in_(source, start, at), limit_(limit), size_(size) {
    if (size_ == 0) {
        status_ = Status::Damaged;
        return;
    }
    out_.push_back(static_cast<std::uint8_t>(byte()));
}

// The packed stream: control bits, eight to a byte and high bit first, and whole bytes
// (literals, offset bytes) between them. Past `limit` nothing is read and `exhausted_` is set.
unsigned Mo3Unpacker::byte() {
    if (in_.offset() >= limit_) {
        exhausted_ = true;
        return 0;
    }
    return in_.u8();
}

unsigned Mo3Unpacker::bit() {
    if (left_ == 0) {
        control_ = byte();
        left_ = 8;
    }
    return (control_ >> --left_) & 1;
}

// A number that starts as `value`: each further value bit is followed by a bit that says
// whether another one comes.
std::uint32_t Mo3Unpacker::gamma(std::uint32_t value) {
    do {
        value = value << 1 | bit();
    } while (bit() != 0 && value < kMaxGamma);
    return value;
}

bool Mo3Unpacker::copy(std::size_t n) {
    n = std::min(n, copyLeft_);
    if (out_.size() + n > charged_) {
        const std::size_t more = out_.size() + n - charged_;
        if (!source_.spend(more) || source_.cut()) return false;
        charged_ += more;
    }
    const std::size_t from = out_.size() - copyBack_;
    for (std::size_t i = 0; i < n; ++i) out_.push_back(out_[from + i]);
    copyLeft_ -= n;
    return true;
}

Mo3Unpacker::Status Mo3Unpacker::unpackTo(std::size_t wanted) {
    if (status_ != Status::Partial) return status_;
    wanted = std::min(wanted, size_);
    if (!copy(wanted - std::min(wanted, out_.size()))) return status_ = Status::Cut;
    while (out_.size() < wanted && !exhausted_) {
        // The allowance is asked before the bytes are made, so a refused request makes none.
        if (out_.size() >= charged_) {
            if (!source_.spend(kChargeStep) || source_.cut()) return status_ = Status::Cut;
            charged_ += kChargeStep;
        }
        if (bit() == 0) {
            out_.push_back(static_cast<std::uint8_t>(byte()));
            continue;
        }
        // A back-reference: a distance (or the previous one again) and a length.
        std::int64_t distance = previous_;
        int extra = 0;
        const std::int64_t head = static_cast<std::int64_t>(gamma(1)) - 3;
        if (head >= 0) {
            distance = ~((head << 8) | byte());
            extra = 1 + (distance < -1280 ? 1 : 0) + (distance < -32000 ? 1 : 0);
            previous_ = distance;
        }
        std::int64_t length = bit();
        length = length << 1 | bit();
        if (length == 0) length = static_cast<std::int64_t>(gamma(1)) + 2;
        length += extra;
        const auto have = static_cast<std::int64_t>(out_.size());
        if (exhausted_) break;
        if (length <= 0 || length > static_cast<std::int64_t>(size_) - have || distance >= 0 ||
            have + distance < 0)
            return status_ = Status::Damaged;
        copyLeft_ = static_cast<std::size_t>(length);
        copyBack_ = static_cast<std::size_t>(-distance);
        if (!copy(wanted - out_.size())) return status_ = Status::Cut;
    }
    if (source_.cut())
        status_ = Status::Cut;
    else if (exhausted_)
        status_ = Status::RanOut;
    else if (out_.size() == size_)
        status_ = Status::Done;
    return status_;
}

Unpacked unpackMo3(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit,
                   std::size_t size) {
    Mo3Unpacker unpacker(source, start, at, limit, size);
    Unpacked out;
    const Mo3Unpacker::Status status = unpacker.unpackTo(size);
    out.packedEnd = unpacker.packedEnd();
    out.bytes = unpacker.bytes();
    switch (status) {
        case Mo3Unpacker::Status::Done:
            out.status = Unpacked::Status::Done;
            break;
        case Mo3Unpacker::Status::RanOut:
            out.status = Unpacked::Status::RanOut;
            break;
        case Mo3Unpacker::Status::Cut:
            out.status = Unpacked::Status::Cut;
            break;
        case Mo3Unpacker::Status::Partial:
        case Mo3Unpacker::Status::Damaged:
            out.status = Unpacked::Status::Damaged;
            break;
    }
    return out;
}

}  // namespace formats
