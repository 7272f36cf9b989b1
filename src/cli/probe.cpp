#include "cli/probe.hpp"

#include <dlfcn.h>
#include <libopenmpt/libopenmpt.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace cli {
namespace {

// Every 0.x release of the library keeps the binary interface of soname 0, which the header's
// declarations describe.
static_assert(OPENMPT_API_VERSION_MAJOR == 0, "the soname below is that of the 0.x interface");
constexpr const char* kLibraryName = "libopenmpt.so.0";

struct HandleCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The library's functions this file calls, each of the type its header declares.
struct Api {
    decltype(&openmpt_module_create_from_memory2) create = nullptr;
    decltype(&openmpt_module_destroy) destroy = nullptr;
    decltype(&openmpt_free_string) freeString = nullptr;
    decltype(&openmpt_module_get_duration_seconds) duration = nullptr;
    decltype(&openmpt_module_get_num_channels) channels = nullptr;
    decltype(&openmpt_module_get_num_patterns) patterns = nullptr;
    decltype(&openmpt_module_get_num_samples) samples = nullptr;
    decltype(&openmpt_module_get_num_instruments) instruments = nullptr;
    decltype(&openmpt_module_get_metadata) metadata = nullptr;
    decltype(&openmpt_probe_file_header_get_recommended_size) headerSize = nullptr;
    decltype(&openmpt_probe_file_header) probeHeader = nullptr;
};

std::string loaderError(const char* fallback) {
    const char* text = ::dlerror();
    return text != nullptr ? text : fallback;
}

// The library opened and its functions found, or why not.
struct Library {
    Handle handle;
    Api api;
    std::string failure;

    Library() {
        handle.reset(::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL));
        if (!handle) {
            failure = loaderError(kLibraryName);
            return;
        }
        if (!(find(api.create, "openmpt_module_create_from_memory2") &&
              find(api.destroy, "openmpt_module_destroy") &&
              find(api.freeString, "openmpt_free_string") &&
              find(api.duration, "openmpt_module_get_duration_seconds") &&
              find(api.channels, "openmpt_module_get_num_channels") &&
              find(api.patterns, "openmpt_module_get_num_patterns") &&
              find(api.samples, "openmpt_module_get_num_samples") &&
              find(api.instruments, "openmpt_module_get_num_instruments") &&
              find(api.metadata, "openmpt_module_get_metadata") &&
              find(api.headerSize, "openmpt_probe_file_header_get_recommended_size") &&
              find(api.probeHeader, "openmpt_probe_file_header")))
            handle.reset();
    }

    template <typename Function>
    bool find(Function& function, const char* name) {
        ::dlerror();
        void* const address = ::dlsym(handle.get(), name);
        if (address == nullptr) {
            failure = loaderError(name);
            return false;
        }
        function = reinterpret_cast<Function>(address);
        return true;
    }
};

// Opened on first use; a function-local static, so concurrent first calls open it once.
const Library& library() {
    static const Library opened;
    return opened;
}

const Api& api() {
    const Library& l = library();
    if (!l.failure.empty()) throw std::runtime_error("libopenmpt cannot be loaded: " + l.failure);
    return l.api;
}

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { api().destroy(m); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDeleter>;

// A string the library allocated, freed by it.
struct LibraryString {
    const char* text = nullptr;
    LibraryString() = default;
    explicit LibraryString(const char* t) : text(t) {}
    LibraryString(const LibraryString&) = delete;
    LibraryString& operator=(const LibraryString&) = delete;
    ~LibraryString() {
        if (text != nullptr) api().freeString(text);
    }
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

// Plugins are never instantiated: nothing is rendered, and what the probe reports does not
// depend on them.
constexpr std::array<openmpt_module_initial_ctl, 2> kLoadSettings{{
    {"load.skip_plugins", "1"},
    {nullptr, nullptr},
}};

std::string metadata(openmpt_module* m, const char* key) {
    const LibraryString value(api().metadata(m, key));
    return value.value();
}

}  // namespace

std::string openPlayerLibrary() {
    return library().failure;
}

std::jthread warmUpPlayerLibrary() {
    if (!library().failure.empty()) return {};
    try {
        return std::jthread([] {
            // Bytes that are no module: the library builds its tables before it looks at them.
            const std::array<std::uint8_t, 64> nothing{};
            const Api& f = api();
            const char* message = nullptr;
            const Module module(f.create(nothing.data(), nothing.size(), dropLine, nullptr,
                                         storeError, nullptr, nullptr, &message,
                                         kLoadSettings.data()));
            const LibraryString errorText(message);
        });
    } catch (const std::system_error&) {
        return {};  // the first probe builds the tables instead
    }
}

ProbeResult probeModule(std::span<const std::uint8_t> bytes, bool keepLog) {
    ProbeResult r;
    if (bytes.size() > kProbeLimit) {
        r.outcome = ProbeResult::Outcome::TooLarge;
        return r;
    }
    const Api& f = api();
    int error = OPENMPT_ERROR_OK;
    const char* message = nullptr;
    void* const logUser = keepLog ? &r.log : nullptr;
    Module module(f.create(bytes.data(), bytes.size(), keepLog ? keepLine : dropLine, logUser,
                           storeError, nullptr, &error, &message, kLoadSettings.data()));
    const LibraryString errorText(message);
    if (!module) {
        r.outcome = ProbeResult::Outcome::DoesNotLoad;
        r.error = errorText.value();
        return r;
    }
    openmpt_module* const m = module.get();
    r.outcome = ProbeResult::Outcome::Plays;
    r.duration = f.duration(m);
    r.channels = f.channels(m);
    r.patterns = f.patterns(m);
    r.samples = f.samples(m);
    r.instruments = f.instruments(m);
    r.tracker = metadata(m, "tracker");
    r.type = metadata(m, "type_long");
    module.reset();  // its last log lines go to `r` while it is still here
    return r;
}

std::size_t probeHeaderSize() {
    return api().headerSize();
}

bool headerAccepted(std::span<const std::uint8_t> header, std::uint64_t size) {
    const char* message = nullptr;
    const int result =
        api().probeHeader(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, header.data(), header.size(),
                          size, dropLine, nullptr, storeError, nullptr, nullptr, &message);
    const LibraryString errorText(message);
    return result == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

}  // namespace cli
