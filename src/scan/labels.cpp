#include "scan/labels.hpp"

#include <cmath>

#include "core/number_text.hpp"

namespace scan {
namespace {

constexpr char kFullBlock = '\xDB';
constexpr char kLightShade = '\xB0';
constexpr std::size_t kBarCells = 31;
// Far beyond any real percentage; keeps the conversion to an integer defined when a file
// shrinks to almost nothing during a scan of a huge file.
constexpr double kProgressLimit = 1e15;

}  // namespace

std::string countText(std::int64_t entries) {
    return core::numberText(entries) + " possible music file(s) found.";
}

double progressValue(std::int64_t remaining, std::int64_t length) {
    return 100.0 - (static_cast<double>(remaining) / static_cast<double>(length)) * 100.0;
}

std::int64_t roundedProgress(double value) {
    if (!(value > -kProgressLimit)) value = -kProgressLimit;  // also catches NaN
    if (value > kProgressLimit) value = kProgressLimit;
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::string progressText(std::int64_t rounded) {
    // A negative value (a file that shrank during the scan) draws no full block.
    const std::size_t blocks = rounded > 0 ? static_cast<std::size_t>(rounded / 3) : 0;
    std::string text(blocks, kFullBlock);
    if (text.size() < kBarCells) text.append(kBarCells - text.size(), kLightShade);
    return text + core::numberText(rounded) + "%";
}

std::string finalProgressText() {
    return std::string(kBarCells, kFullBlock) + " 100%";
}

std::string hitText(const Signature& sig, std::int64_t fileOffset) {
    return std::string(sig.hitMessage) + core::numberText(fileOffset);
}

}  // namespace scan
