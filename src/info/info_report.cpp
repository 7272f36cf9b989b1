#include "info/info_report.hpp"

#include <cstddef>
#include <cstdint>

#include "core/number_text.hpp"
#include "core/steps.hpp"
#include "info/file_type.hpp"

namespace info {
namespace {

using os::Channel;

constexpr const char* kNewLine = "\r\n";
constexpr std::int64_t kSongMessageOffset = 2;
constexpr std::size_t kSongMessageLine = 36;    // three lines of 36 bytes
constexpr const char* kUnderTitle = "       ";  // as wide as "Title: "

// Fills `buffer` from the input channel's position; a failed read leaves it as it was.
void readInto(os::Channels& channels, std::string& buffer) {
    buffer = channels.read(Channel::Input, buffer.size());
}

}  // namespace

void showInformation(core::Host& host, os::Channels& channels, const std::string& path,
                     std::string& titleBuffer) {
    core::Steps step(host);
    std::string type;
    std::string report;

    step([&] {
        // A retry after a failed read identifies the file afresh, from its opening.
        if (channels.isOpen(Channel::Input)) channels.close(Channel::Input);
        type = GetFileType(channels, path, true, titleBuffer);
    });
    step([&] {
        report = "Size:" + core::numberText(channels.length(Channel::Input)) + kNewLine +
                 "Type: " + type;
    });
    if (!titleBuffer.empty()) {
        step([&] { readInto(channels, titleBuffer); });
        step([&] { report += kNewLine + std::string("Title: ") + titleBuffer; });
    }
    if (type == kComposer669) {
        step([&] { channels.seek(Channel::Input, kSongMessageOffset); });
        // Sized before the read, so that an ignored read still leaves three lines to show.
        titleBuffer.assign(3 * kSongMessageLine, ' ');
        step([&] { readInto(channels, titleBuffer); });
        step([&] {
            report += kNewLine + std::string("Title: ") + titleBuffer.substr(0, kSongMessageLine);
        });
        step([&] {
            report += kNewLine + std::string(kUnderTitle) +
                      titleBuffer.substr(kSongMessageLine, kSongMessageLine);
        });
        step([&] {
            report += kNewLine + std::string(kUnderTitle) +
                      titleBuffer.substr(2 * kSongMessageLine, kSongMessageLine);
        });
    }
    step([&] { channels.close(Channel::Input); });
    step([&] { host.messageBox(report, " " + path + " ", core::Buttons::OK); });
}

}  // namespace info
