// Every kind of the registry on the same bytes: a kind added to the registry is fuzzed here
// without a target of its own.
#include "examine_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const formats::Format& f : formats::allFormats()) fuzzFormat(f, data, size);
    return 0;
}
