#include "scan/extract.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/block_copy.hpp"
#include "core/steps.hpp"
#include "os/error.hpp"
#include "scan/scan.hpp"

namespace scan {
namespace {

using os::Channel;

// Where each kind keeps its title, from the module's first byte.
struct TitleLayout {
    std::string_view kind;
    std::int64_t offset;
    std::size_t length;
};

constexpr std::array<TitleLayout, 9> kTitles{{
    {"MOD", 0, 20},
    {"STM", 0, 20},
    {"S3M", 0, 28},
    {"669", 2, 108},
    {"MTM", 4, 20},
    {"FAR", 4, 28},
    {"ULT", 15, 32},
    {"AMF", 4, 32},
    {"PSM", 4, 59},
}};

const TitleLayout& titleLayout(std::string_view kind) {
    const auto it = std::find_if(kTitles.begin(), kTitles.end(),
                                 [&](const TitleLayout& t) { return t.kind == kind; });
    return it != kTitles.end() ? *it : kTitles.front();
}

// Strips blanks (0x20 only) from both ends; zero bytes and other bytes stay.
std::string trimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

class Extraction {
  public:
    Extraction(core::Host& host, os::Channels& channels, const std::string& sourcePath)
        : host_(host), channels_(channels), sourcePath_(sourcePath), step_(host) {}

    void entry(const FoundModule& module, std::int64_t number);

  private:
    std::string readTitle(const FoundModule& module, std::int64_t number);
    void copy(std::int64_t length);

    core::Host& host_;
    os::Channels& channels_;
    const std::string& sourcePath_;
    core::Steps step_;
};

void Extraction::entry(const FoundModule& module, std::int64_t number) {
    const std::string& kind = module.kind;
    const std::string n = std::to_string(number);
    const int ignoredBefore = step_.ignoredCount();
    std::int64_t copyLength = 0;
    if (kind == "669") {
        step_([&] { channels_.seek(Channel::Input, module.start); });
        copyLength = Get669Length(host_, channels_, number);
        if (copyLength == 0) return;
    }
    const std::string title = readTitle(module, number);

    std::string name = host_.inputBox("Enter filename to save " + kind + " #" + n + " (" + title +
                                          ") to, or click on Cancel to skip.",
                                      "Extract " + kind);
    if (name.empty()) return;
    if (name.find('.') == std::string::npos) name += "." + kind;

    step_([&] { host_.setStatusText("Extracting " + kind + " #" + n + "..."); });
    // Opening for output creates or empties the file; binary access then writes it.
    // The scanned file itself is refused by its identity, whether or not it is open.
    step_([&] {
        os::refuseSameFile(name, sourcePath_);
        channels_.openOutput(Channel::Output, name);
    });
    step_([&] { channels_.close(Channel::Output); });
    step_([&] {
        os::refuseSameFile(name, sourcePath_);
        channels_.openBinary(Channel::Output, name);
    });
    if (copyLength == 0)
        step_([&] { copyLength = channels_.length(Channel::Input) - module.start; });
    copy(copyLength);
    step_([&] { host_.setStatusText(core::copyStatus(step_, ignoredBefore, "Done")); });
    step_([&] { channels_.close(Channel::Output); });
}

std::string Extraction::readTitle(const FoundModule& module, std::int64_t number) {
    const TitleLayout& layout = titleLayout(module.kind);
    std::string title;
    step_([&] { channels_.seek(Channel::Input, module.start + layout.offset); });
    step_([&] { title = channels_.read(Channel::Input, layout.length); });
    title = trimBlanks(title);
    step_([&] { channels_.seek(Channel::Input, module.start); });
    return title.empty() ? std::to_string(number) : title;
}

// Copies `length` bytes from channel 1's position to channel 2's. A false 669 hit can give a
// negative length: the copy then fails, and there is nothing to copy.
void Extraction::copy(std::int64_t length) {
    if (length < 0) {
        step_([] { throw os::Error(os::msg::kIllegalFunctionCall); });
        return;
    }
    core::copyBlocks(step_, channels_, length);
}

}  // namespace

void ExtractModules(core::Host& host, os::Channels& channels, const std::string& sourcePath,
                    const std::vector<FoundModule>& found) {
    Extraction extraction(host, channels, sourcePath);
    for (std::size_t i = 0; i < found.size(); ++i)
        extraction.entry(found[i], static_cast<std::int64_t>(i) + 1);
    core::Steps step(host);
    step([&] { channels.closeAll(); });
}

}  // namespace scan
