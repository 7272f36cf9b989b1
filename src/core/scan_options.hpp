// Which kinds of module a scan looks for: one switch per Scan Setup check box.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace core {

enum class ScanOption : std::uint8_t {
    Mod4,          // "M.K.", "M!K!", "FLT4"
    Mod6,          // "6CHN"
    Mod8,          // "8CHN", "FLT8"
    S3m,           // "SCRM"
    Stm,           // "!Scream!"
    ConvertedStm,  // "BMOD2STM"
    Titled669,     // "if"
    Untitled669,   // "if  "
    Mtm,
    Far,
    Ult,
    Amf,
    Psm,
};
inline constexpr std::size_t kScanOptionCount = 13;

class ScanOptions {
  public:
    // Every option on, as the Scan Setup dialog starts.
    static ScanOptions all() {
        ScanOptions o;
        o.on_.set();
        return o;
    }
    // Every option off.
    static ScanOptions none() { return {}; }

    [[nodiscard]] bool operator[](ScanOption o) const { return on_[index(o)]; }
    ScanOptions& set(ScanOption o, bool on) {
        on_[index(o)] = on;
        return *this;
    }
    bool operator==(const ScanOptions&) const = default;

  private:
    static std::size_t index(ScanOption o) { return static_cast<std::size_t>(o); }
    std::bitset<kScanOptionCount> on_;
};

}  // namespace core
