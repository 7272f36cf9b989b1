// Identification of real files that Debian packages ship, checked against what file(1) says of
// the same file. Each kind is skipped when no such file is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "info/file_type.hpp"
#include "os/channels.hpp"

namespace fs = std::filesystem;

namespace {

struct Sample {
    const char* kind;
    const char* directory;  // searched, not recursively, for the first file with `extension`
    const char* extension;
};

// Packages: cmake-data (GIF), gettext (JAR, a ZIP), sound-icons or alsa-utils (WAV), linux-perf
// (PE .exe).
const Sample kSamples[] = {
    {"gif", "/usr/share/doc/cmake-data", ".gif"},
    {"zip", "/usr/share/java", ".jar"},
    {"wav", "/usr/share/sounds/sound-icons", ".wav"},
    {"wav_alsa", "/usr/share/sounds/alsa", ".wav"},
    {"exe", "/usr/lib/perf-core/tests", ".exe"},
};

std::string firstFile(const Sample& s) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s.directory, ec))
        if (e.path().extension() == s.extension && e.is_regular_file(ec)) return e.path().string();
    return {};
}

// What file(1) says, or "" when it cannot be run.
std::string libmagic(const std::string& path) {
    const std::string command = "file -b -- '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// Our description for a libmagic answer that names one of our kinds, else "".
std::string expectedType(std::string_view magic) {
    struct Map {
        std::string_view contains;
        std::string_view type;
    };
    constexpr Map kMap[] = {
        {"GIF image data, version 87a", "Graphic Interchange Format '87"},
        {"GIF image data, version 89a", "Graphic Interchange Format '89"},
        {"WAVE audio", "WAV voice file"},
        {"Standard MIDI", "MIDI file"},
        {"PCX", "PCX graphic"},
        {"Creative Labs voice data", "Creative voice file"},
        {"Java archive", "PKZIP archive"},
        {"Zip archive", "PKZIP archive"},
        {"PE32", "Executable file"},
        {"MS-DOS executable", "Executable file"},
    };
    for (const Map& m : kMap)
        if (magic.find(m.contains) != std::string_view::npos) return std::string(m.type);
    return {};
}

class FileTypeRealFiles : public testing::TestWithParam<Sample> {};

TEST_P(FileTypeRealFiles, AgreesWithLibmagic) {
    const std::string path = firstFile(GetParam());
    if (path.empty()) GTEST_SKIP() << "no " << GetParam().extension << " file installed";
    const std::string magic = libmagic(path);
    if (magic.empty()) GTEST_SKIP() << "file(1) not available";
    const std::string expected = expectedType(magic);
    if (expected.empty()) GTEST_SKIP() << "libmagic names no kind we know: " << magic;

    os::Channels channels;
    std::string title;
    EXPECT_EQ(info::GetFileType(channels, path, false, title), expected) << path << ": " << magic;
}

INSTANTIATE_TEST_SUITE_P(Installed, FileTypeRealFiles, testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
