// Sequential text input by fields over the bytes of a file: comma-separated fields, optionally
// quoted, with CR LF ending a field and a 0x1A byte ending the file.
#pragma once

#include <cstddef>
#include <string>

namespace os {

class FieldReader {
  public:
    // The input ends at the physical end of `bytes` or at the first 0x1A, whichever comes first.
    explicit FieldReader(std::string bytes);

    // True when no byte is left. Nothing is skipped to decide this: a remaining space or line
    // end means the end has not been reached.
    [[nodiscard]] bool atEnd() const { return pos_ >= bytes_.size(); }

    // Reads the next field. Throws os::Error("Input past end of file") when only spaces are left.
    std::string readField();

  private:
    [[nodiscard]] bool at(char c) const { return !atEnd() && bytes_[pos_] == c; }
    void skipSpaces();
    void consumeLineEnd();  // a CR, together with an LF directly after it
    std::string readQuoted();
    std::string readUnquoted();

    std::string bytes_;
    std::size_t pos_ = 0;
};

}  // namespace os
