// Formats whose examiners are still to come: every hit is reported as unchecked.
#include "formats/examiners.hpp"
#include "formats/outcome.hpp"

namespace formats {
namespace {
Examination unchecked(std::string_view name) {
    return implausible(std::string(name) + " modules are not checked yet");
}
}  // namespace

Examination examineStm(const Source&, std::uint64_t) {
    return unchecked("STM");
}
Examination examineMtm(const Source&, std::uint64_t) {
    return unchecked("MTM");
}
Examination examineFar(const Source&, std::uint64_t) {
    return unchecked("FAR");
}
Examination examineUlt(const Source&, std::uint64_t) {
    return unchecked("ULT");
}
Examination examineAmf(const Source&, std::uint64_t) {
    return unchecked("AMF");
}
Examination examinePsm(const Source&, std::uint64_t) {
    return unchecked("PSM");
}

}  // namespace formats
