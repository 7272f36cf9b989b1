// Type identification on any bytes. Every file gets a description; the input channel is closed
// unless kept open; a title found is that many blanks with the channel at the title's offset;
// and bytes past the last offset any rule looks at (1084) never change the answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "info/file_type.hpp"
#include "support/memory_file.hpp"

namespace {

struct Answer {
    std::string type;
    std::string title;
    std::int64_t titleAt = -1;
};

Answer identify(const std::string& bytes, bool keepOpen) {
    fuzzing::MemoryFile file(bytes);
    os::Channels channels;
    Answer a;
    a.type = info::GetFileType(channels, file.path(), keepOpen, a.title);
    if (channels.isOpen(os::Channel::Input) != keepOpen) std::abort();
    if (keepOpen && !a.title.empty()) a.titleAt = channels.position(os::Channel::Input);
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Answer kept = identify(bytes, true);
    if (kept.type.empty()) std::abort();
    if (kept.title.find_first_not_of(' ') != std::string::npos) std::abort();
    if (!kept.title.empty() && (kept.titleAt < 0 || kept.titleAt > 1084)) std::abort();

    const Answer closed = identify(bytes, false);
    if (closed.type != kept.type || closed.title != kept.title) std::abort();

    if (size >= 1084) {
        const Answer longer = identify(bytes + std::string(100, '\x55'), false);
        if (longer.type != kept.type || longer.title != kept.title) std::abort();
    }
    return 0;
}
