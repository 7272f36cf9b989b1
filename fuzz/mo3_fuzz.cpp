// The MO3 examiner on any bytes.
#include "examine_fuzz.hpp"
#include "formats/examiners.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzExaminer(formats::examineMo3, data, size);
    return 0;
}
