// GLINTHB.CFG field reading on any bytes: fields come out until the input ends, and running
// out of input is the one failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/error.hpp"
#include "os/field_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::FieldReader reader(std::string(reinterpret_cast<const char*>(data), size));
    try {
        // Each field consumes at least one byte, so this ends.
        for (std::size_t i = 0; i <= size && !reader.atEnd(); ++i) (void)reader.readField();
    } catch (const os::Error&) {
    }
    return 0;
}
