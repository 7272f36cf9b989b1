// Appends fields to a byte string in either byte order, for building module fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fixtures {

class ByteWriter {
  public:
    ByteWriter& u8(unsigned v) {
        bytes_ += static_cast<char>(v & 0xFF);
        return *this;
    }
    ByteWriter& u16le(unsigned v) { return u8(v).u8(v >> 8); }
    ByteWriter& u16be(unsigned v) { return u8(v >> 8).u8(v); }
    ByteWriter& u32le(std::uint32_t v) { return u16le(v & 0xFFFF).u16le(v >> 16); }
    ByteWriter& u32be(std::uint32_t v) { return u16be(v >> 16).u16be(v & 0xFFFF); }
    // `text` in a field of `width` bytes, NUL-padded (width 0: the text as it is).
    ByteWriter& text(std::string_view text, std::size_t width = 0) {
        bytes_ += text.substr(0, width ? width : text.size());
        if (width > text.size()) bytes_.append(width - text.size(), '\0');
        return *this;
    }
    ByteWriter& zeros(std::size_t n) {
        bytes_.append(n, '\0');
        return *this;
    }
    ByteWriter& fill(std::size_t n, unsigned value) {
        bytes_.append(n, static_cast<char>(value));
        return *this;
    }
    ByteWriter& padTo(std::size_t size) {
        return zeros(size > bytes_.size() ? size - bytes_.size() : 0);
    }
    // Overwrites 4 bytes at `at`.
    void patch32le(std::size_t at, std::uint32_t v);
    void patch32be(std::size_t at, std::uint32_t v);

    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

inline void ByteWriter::patch32le(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void ByteWriter::patch32be(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

}  // namespace fixtures
