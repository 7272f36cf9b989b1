// The tags that MOD files carry at offset 1080, with the channels each names and what a player
// does differently for it. The registry's signatures, the MOD examiner and the check of a
// package's music export all read this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats {

enum class ModQuirk : std::uint8_t {
    None,
    // StarTrekker's 8 channels: each pattern is stored as two 4-channel halves, and the orders
    // name the first half.
    SplitPatterns,
    // Digital Tracker: 4 more bytes (00 40 00 00) follow the tag; the patterns start after them.
    ExtraHeaderWord,
    // His Master's Noise: the sample headers' finetune bytes hold other data, any value.
    FinetuneIsData,
    // ProTracker's tag, which one PC tracker also writes on 8-channel modules: only the file's
    // size tells them apart.
    MaybeEightChannels,
};

struct ModTag {
    std::string_view tag;
    unsigned channels;
    ModQuirk quirk = ModQuirk::None;
};

// clang-format off
inline constexpr std::array<ModTag, 50> kModTags{{
    {"M.K.", 4, ModQuirk::MaybeEightChannels},
    {"M!K!", 4},  // ProTracker with more than 64 patterns
    {"M&K!", 4, ModQuirk::FinetuneIsData},
    {"FEST", 4, ModQuirk::FinetuneIsData},
    {"N.T.", 4},  // NoiseTracker
    {"FLT4", 4},  // StarTrekker
    {"FLT8", 8, ModQuirk::SplitPatterns},
    {"OKTA", 8}, {"OCTA", 8},  // Oktalyzer
    {"CD61", 6}, {"CD81", 8},  // Octalyser
    {"FA04", 4, ModQuirk::ExtraHeaderWord},
    {"FA06", 6, ModQuirk::ExtraHeaderWord},
    {"FA08", 8, ModQuirk::ExtraHeaderWord},
    {"TDZ1", 1}, {"TDZ2", 2}, {"TDZ3", 3}, {"TDZ4", 4},  // TakeTracker
    {"1CHN", 1}, {"2CHN", 2}, {"3CHN", 3}, {"4CHN", 4}, {"5CHN", 5},
    {"6CHN", 6}, {"7CHN", 7}, {"8CHN", 8}, {"9CHN", 9},
    {"10CH", 10}, {"11CH", 11}, {"12CH", 12}, {"13CH", 13}, {"14CH", 14}, {"15CH", 15},
    {"16CH", 16}, {"17CH", 17}, {"18CH", 18}, {"19CH", 19}, {"20CH", 20}, {"21CH", 21},
    {"22CH", 22}, {"23CH", 23}, {"24CH", 24}, {"25CH", 25}, {"26CH", 26}, {"27CH", 27},
    {"28CH", 28}, {"29CH", 29}, {"30CH", 30}, {"31CH", 31}, {"32CH", 32},
}};
// clang-format on

// The row of `tag` (its first four bytes), or none for bytes that are no MOD tag.
constexpr const ModTag* findModTag(std::string_view tag) {
    if (tag.size() < 4) return nullptr;
    tag = tag.substr(0, 4);
    for (const ModTag& row : kModTags)
        if (row.tag == tag) return &row;
    return nullptr;
}

namespace mod_tags_checks {
constexpr bool wellFormed() {
    for (std::size_t i = 0; i < kModTags.size(); ++i) {
        const ModTag& row = kModTags[i];
        if (row.tag.size() != 4 || row.channels < 1 || row.channels > 32) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kModTags[j].tag == row.tag) return false;
    }
    return true;
}
static_assert(wellFormed(), "every MOD tag is four bytes, names 1-32 channels, and is listed once");
}  // namespace mod_tags_checks

}  // namespace formats
