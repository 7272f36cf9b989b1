#include "tui/drive_labels.hpp"

#include <algorithm>
#include <cstddef>

#include "tui/text.hpp"

namespace tui {
namespace {

constexpr char32_t kEllipsis = U'\u2026';

// `path` in `cells` cells: its first `head` glyphs, "…", then as much of its end as fits.
std::u32string shortened(const std::u32string& path, std::size_t cells, std::size_t head) {
    const std::size_t tail = cells - 1 - head;
    return path.substr(0, head) + kEllipsis + path.substr(path.size() - tail);
}

}  // namespace

std::vector<std::string> driveLabels(const std::vector<std::string>& drives, int cells) {
    const auto width = static_cast<std::size_t>(std::max(cells, 2));
    std::vector<std::u32string> paths;
    std::vector<std::u32string> labels;
    for (const std::string& d : drives) {
        paths.push_back(glyphs(d, Encoding::Utf8));
        const std::u32string& p = paths.back();
        labels.push_back(p.size() <= width ? p : shortened(p, width, 0));
    }
    // Shortened labels that are alike take in more of their start until they differ. A whole
    // path begins with "/" and a shortened one with "…", so only shortened ones can be alike.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::vector<std::size_t> alike{i};
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (labels[j] == labels[i]) alike.push_back(j);
        if (alike.size() < 2) continue;
        for (std::size_t head = 1; head + 1 < width; ++head) {
            std::vector<std::u32string> tried;
            tried.reserve(alike.size());
            for (std::size_t k : alike) tried.push_back(shortened(paths[k], width, head));
            std::vector<std::u32string> sorted = tried;
            std::sort(sorted.begin(), sorted.end());
            const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
            const bool clashes = std::any_of(tried.begin(), tried.end(), [&](const auto& t) {
                return std::find(labels.begin(), labels.end(), t) != labels.end();
            });
            if (distinct && !clashes) {
                for (std::size_t n = 0; n < alike.size(); ++n) labels[alike[n]] = tried[n];
                break;
            }
        }
    }
    std::vector<std::string> out;
    out.reserve(labels.size());
    for (const std::u32string& l : labels) out.push_back(toUtf8(l));
    return out;
}

}  // namespace tui
