#include "cli/probe.hpp"

#include <libopenmpt/libopenmpt.h>

#include <memory>

namespace cli {
namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDeleter>;

// A string the library allocated, freed by it.
struct LibraryString {
    const char* text = nullptr;
    LibraryString() = default;
    explicit LibraryString(const char* t) : text(t) {}
    LibraryString(const LibraryString&) = delete;
    LibraryString& operator=(const LibraryString&) = delete;
    ~LibraryString() { openmpt_free_string(text); }
    [[nodiscard]] std::string value() const { return text != nullptr ? text : ""; }
};

// The log goes into the result when it is kept, nowhere otherwise.
void keepLine(const char* message, void* user) {
    if (user == nullptr || message == nullptr) return;
    try {
        static_cast<std::vector<std::string>*>(user)->emplace_back(message);
    } catch (...) {
        // A log line lost to a failed allocation is not worth a failed probe.
    }
}

void dropLine(const char*, void*) {}

// Errors are stored for the caller, never logged by the library itself.
int storeError(int, void*) {
    return OPENMPT_ERROR_FUNC_RESULT_STORE;
}

std::string metadata(openmpt_module* m, const char* key) {
    const LibraryString value(openmpt_module_get_metadata(m, key));
    return value.value();
}

}  // namespace

ProbeResult probeModule(std::span<const std::uint8_t> bytes, bool keepLog) {
    ProbeResult r;
    if (bytes.size() > kProbeLimit) {
        r.outcome = ProbeResult::Outcome::TooLarge;
        return r;
    }
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    void* const logUser = keepLog ? &r.log : nullptr;
    Module module(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), keepLog ? keepLine : dropLine, logUser, storeError, nullptr,
        &error, &message, nullptr));
    const LibraryString errorText(message);
    if (!module) {
        r.outcome = ProbeResult::Outcome::DoesNotLoad;
        r.error = errorText.value();
        return r;
    }
    openmpt_module* const m = module.get();
    r.outcome = ProbeResult::Outcome::Plays;
    r.duration = openmpt_module_get_duration_seconds(m);
    r.channels = openmpt_module_get_num_channels(m);
    r.patterns = openmpt_module_get_num_patterns(m);
    r.samples = openmpt_module_get_num_samples(m);
    r.instruments = openmpt_module_get_num_instruments(m);
    r.tracker = metadata(m, "tracker");
    r.type = metadata(m, "type_long");
    module.reset();  // its last log lines go to `r` while it is still here
    return r;
}

std::size_t probeHeaderSize() {
    return openmpt_probe_file_header_get_recommended_size();
}

bool headerAccepted(std::span<const std::uint8_t> header, std::uint64_t size) {
    const char* message = nullptr;
    const int result = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT,
                                                 header.data(), header.size(), size, dropLine,
                                                 nullptr, storeError, nullptr, nullptr, &message);
    const LibraryString errorText(message);
    return result == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

}  // namespace cli
