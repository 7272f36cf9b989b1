#include "info/file_type.hpp"

#include <cstddef>
#include <cstdint>
#include <map>

namespace info {
namespace {

using namespace std::string_view_literals;
using os::Channel;

// Bytes a rule compares: `value` (or `orValue`, when given) at `offset`. An empty value tests
// nothing.
struct Bytes {
    constexpr Bytes() = default;
    constexpr Bytes(std::int64_t at, std::string_view is, std::string_view orIs = {})
        : offset(at), value(is), orValue(orIs) {}
    std::int64_t offset = 0;
    std::string_view value;
    std::string_view orValue;
};

// Where a format keeps its title; a length of 0 means it has none to show.
struct Title {
    std::int64_t offset = 0;
    std::size_t length = 0;
};

// One identification rule. `also` is a second comparison made only when `test` matched.
struct Rule {
    constexpr Rule(Bytes t, std::string_view d, Title at = {})
        : test(t), description(d), title(at) {}
    constexpr Rule(Bytes t, Bytes a, std::string_view d) : test(t), also(a), description(d) {}
    Bytes test;
    Bytes also;
    std::string_view description;
    Title title;
};

// Tested in this order; the first match decides.
constexpr Rule kRules[] = {
    {{0, "\x0A"sv}, "PCX graphic"},
    {{0, "\x1A"sv}, "ARC/PAK archive"},
    {{0, "\x60\xEA"sv}, "ARJ archive"},
    {{0, "Creative Voice File\x1A"sv}, "Creative voice file"},
    {{0, "CTMF"sv}, "Creative music file"},
    {{0, "FAR\xFE"sv}, "Farandole Composer music module", {4, 28}},
    {{0, "IBK\x1A"sv}, "Sound Blaster instrument bank"},
    {{0, "if"sv}, kComposer669},
    {{0, "GIF87a"sv}, "Graphic Interchange Format '87"},
    {{0, "GIF89a"sv}, "Graphic Interchange Format '89"},
    {{0, "MAS_UTrack_V"sv}, "UltraTracker music module"},
    {{0, "MThd"sv}, "MIDI file"},
    {{0, "MTM"sv}, "MultiTracker music module", {4, 20}},
    {{0, "MZ"sv}, "Executable file"},
    {{0, "PK\x03\x04"sv}, "PKZIP archive"},
    {{0, "PSM\xFE"sv}, "ProTracker Studio music module", {4, 59}},
    {{0, "RIFF"sv}, {8, "WAVE"sv}, "WAV voice file"},
    {{0, "SBI\x1A"sv}, "Sound Blaster instrument"},
    {{0, "GlintharborSample\x1A"sv}, "Glintharbor sample"},
    {{0, "\x31\xBE"sv}, "Windows Write 3.1 or MS Word for DOS 5.5 document"},
    {{0, "\x7F WS2000"sv}, "Wordstar 2000 document"},
    {{0, "\x95\xA5"sv}, "MS Word for Windows 1.x document"},
    {{0, "\x8E\x00\x80\xA3"sv}, "Space Quest V saved game"},
    {{0, "\xDB\xA5"sv}, "MS Word for Windows 2.0 document"},
    {{1080, "M.K."sv, "M!K!"sv}, "4-channel ProTracker music module", {0, 20}},
    {{1080, "N.T."sv}, "4-channel NoiseTracker music module", {0, 20}},
    {{1080, "FLT4"sv}, "4-channel StarTrekker music module", {0, 20}},
    {{1080, "6CHN"sv}, "6-channel FastTracker music module", {0, 20}},
    {{1080, "8CHN"sv}, "8-channel FastTracker music module", {0, 20}},
    {{1080, "FLT8"sv}, "8-channel StarTrekker music module", {0, 20}},
    {{1080, "16CH"sv}, "16-channel TakeTracker music module", {0, 20}},
    {{1080, "32CH"sv}, "32-channel TakeTracker music module", {0, 20}},
    {{44, "SCRM"sv}, "Scream Tracker 3.0 music module", {0, 28}},
    {{76, "SCRS"sv}, "Digiplayer/Scream Tracker 3 sample", {48, 28}},
    {{20, "!Scream!"sv}, "Scream Tracker 2.0 music module", {0, 20}},
    {{20, "BMOD2STM"sv}, "Scream Tracker 2.0 converted music module", {0, 20}},
};

constexpr std::size_t kHeaderSize = 20;

// The bytes the rules compare: the header read once at the start, and probes at fixed offsets
// further in, each read from the file the first time a rule needs it.
class FileBytes {
  public:
    explicit FileBytes(os::Channels& channels)
        : channels_(channels), length_(channels.length(Channel::Input)) {
        header_ = channels_.read(Channel::Input, kHeaderSize);
    }

    bool matches(const Bytes& b) {
        if (b.value.empty()) return true;
        const std::string_view got = at(b.offset, b.value.size());
        // Bytes the file does not hold read as zeros, but never complete a rule.
        if (b.offset + static_cast<std::int64_t>(b.value.size()) > length_) return false;
        return got == b.value || (!b.orValue.empty() && got == b.orValue);
    }

  private:
    std::string_view at(std::int64_t offset, std::size_t size) {
        if (offset == 0 && size <= header_.size()) return std::string_view(header_).substr(0, size);
        auto it = probes_.find(offset);
        if (it == probes_.end() || it->second.size() < size) {
            channels_.seek(Channel::Input, offset);
            it = probes_.insert_or_assign(offset, channels_.read(Channel::Input, size)).first;
        }
        return std::string_view(it->second).substr(0, size);
    }

    os::Channels& channels_;
    std::int64_t length_;
    std::string header_;
    std::map<std::int64_t, std::string> probes_;
};

std::string identify(os::Channels& channels, std::string& titleBuffer) {
    FileBytes bytes(channels);
    for (const Rule& rule : kRules) {
        if (!bytes.matches(rule.test) || !bytes.matches(rule.also)) continue;
        if (rule.title.length > 0) {
            titleBuffer.assign(rule.title.length, ' ');
            channels.seek(Channel::Input, rule.title.offset);
        }
        return std::string(rule.description);
    }
    return std::string(kUnknownType);
}

}  // namespace

std::string GetFileType(os::Channels& channels, const std::string& path, bool keepOpen,
                        std::string& titleBuffer) {
    titleBuffer.clear();
    channels.openBinary(Channel::Input, path);
    std::string type;
    try {
        type = identify(channels, titleBuffer);
    } catch (...) {
        titleBuffer.clear();
        // A caller that keeps the file open still reports its size after a failed read.
        if (!keepOpen) channels.close(Channel::Input);
        throw;
    }
    if (!keepOpen) channels.close(Channel::Input);
    return type;
}

}  // namespace info
