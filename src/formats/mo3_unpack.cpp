#include "formats/mo3_unpack.hpp"

#include "formats/block.hpp"

namespace formats {
namespace {

constexpr std::uint32_t kMaxGamma = 1u << 24;

// The packed stream: control bits, eight to a byte and high bit first, and whole bytes
// (literals, offset bytes) between them. Past `limit` nothing is read and `exhausted` is set.
class Packed {
  public:
    Packed(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit)
        : in_(source, start, at), limit_(limit) {}

    unsigned byte() {
        if (in_.offset() >= limit_) {
            exhausted_ = true;
            return 0;
        }
        return in_.u8();
    }
    unsigned bit() {
        if (left_ == 0) {
            control_ = byte();
            left_ = 8;
        }
        return (control_ >> --left_) & 1;
    }
    // A number that starts as `value`: each further value bit is followed by a bit that says
    // whether another one comes.
    std::uint32_t gamma(std::uint32_t value) {
        do {
            value = value << 1 | bit();
        } while (bit() != 0 && value < kMaxGamma);
        return value;
    }
    [[nodiscard]] bool exhausted() const { return exhausted_; }
    [[nodiscard]] std::uint64_t offset() const { return in_.offset(); }

  private:
    Cursor in_;
    std::uint64_t limit_;
    unsigned control_ = 0, left_ = 0;
    bool exhausted_ = false;
};

}  // namespace

Unpacked unpackMo3(const Source& source, std::uint64_t start, std::uint64_t at, std::uint64_t limit,
                   std::size_t size) {
    Unpacked out;
    if (size == 0) return out;
    Packed in(source, start, at, limit);
    out.bytes.reserve(size);
    out.bytes.push_back(static_cast<std::uint8_t>(in.byte()));
    std::int64_t previous = 0;  // the last back-reference's distance (negative)
    while (out.bytes.size() < size && !in.exhausted()) {
        if (in.bit() == 0) {
            out.bytes.push_back(static_cast<std::uint8_t>(in.byte()));
            continue;
        }
        // A back-reference: a distance (or the previous one again) and a length.
        std::int64_t distance = previous;
        int extra = 0;
        const std::int64_t head = static_cast<std::int64_t>(in.gamma(1)) - 3;
        if (head >= 0) {
            distance = ~((head << 8) | in.byte());
            extra = 1 + (distance < -1280 ? 1 : 0) + (distance < -32000 ? 1 : 0);
            previous = distance;
        }
        std::int64_t length = in.bit();
        length = length << 1 | in.bit();
        if (length == 0) length = static_cast<std::int64_t>(in.gamma(1)) + 2;
        length += extra;
        const auto have = static_cast<std::int64_t>(out.bytes.size());
        if (in.exhausted()) break;
        if (length <= 0 || length > static_cast<std::int64_t>(size) - have || distance >= 0 ||
            have + distance < 0)
            return out;
        for (std::int64_t i = 0; i < length; ++i)
            out.bytes.push_back(out.bytes[static_cast<std::size_t>(have + distance + i)]);
    }
    out.packedEnd = in.offset();
    if (in.exhausted())
        out.status = Unpacked::Status::RanOut;
    else if (out.bytes.size() == size)
        out.status = Unpacked::Status::Done;
    return out;
}

}  // namespace formats
