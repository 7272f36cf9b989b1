// Headers declared once: a header type derives from Layout<size> and names each field with its
// offset and width; a field that does not lie inside the stated size does not compile. Fields
// are read through a Block (`block.get(Header::field)`, `block.has(Header::tag)`), so every read
// stays bounded and charged like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "formats/block.hpp"

namespace formats {

enum class Order { Little, Big };

// An unsigned integer of `Width` bytes (1, 2 or 4) at `at`.
template <std::size_t Width, Order O = Order::Little>
struct Int {
    static_assert(Width == 1 || Width == 2 || Width == 4);
    using Value = std::conditional_t<Width == 4, std::uint32_t, unsigned>;
    std::size_t at;
    [[nodiscard]] constexpr std::size_t width() const { return Width; }
    [[nodiscard]] constexpr std::size_t end() const { return at + Width; }
    [[nodiscard]] Value in(const Block& b, std::size_t base = 0) const {
        const std::size_t p = base + at;
        if constexpr (Width == 1)
            return b.u8(p);
        else if constexpr (Width == 2)
            return O == Order::Little ? b.u16le(p) : b.u16be(p);
        else
            return O == Order::Little ? b.u32le(p) : b.u32be(p);
    }
};

using U8 = Int<1>;
using U16le = Int<2>;
using U16be = Int<2, Order::Big>;
using U32le = Int<4>;
using U32be = Int<4, Order::Big>;

// `N` bytes as stored, padding included.
template <std::size_t N>
struct Text {
    std::size_t at;
    [[nodiscard]] constexpr std::size_t width() const { return N; }
    [[nodiscard]] constexpr std::size_t end() const { return at + N; }
    [[nodiscard]] std::string in(const Block& b, std::size_t base = 0) const {
        return b.text(base + at, N);
    }
};

// Bytes a header holds at `at` when it is of its kind: a signature or tag.
struct Tag {
    std::size_t at;
    std::string_view bytes;
    [[nodiscard]] constexpr std::size_t width() const { return bytes.size(); }
    [[nodiscard]] constexpr std::size_t end() const { return at + bytes.size(); }
    [[nodiscard]] bool in(const Block& b, std::size_t base = 0) const {
        return b.matches(base + at, bytes);
    }
};

// The base of a header type: its size, and the field makers that check each field against it.
template <std::size_t Size>
struct Layout {
    static constexpr std::size_t size = Size;

  protected:
    static consteval U8 u8(std::size_t at) { return inside(U8{at}); }
    static consteval U16le u16le(std::size_t at) { return inside(U16le{at}); }
    static consteval U16be u16be(std::size_t at) { return inside(U16be{at}); }
    static consteval U32le u32le(std::size_t at) { return inside(U32le{at}); }
    static consteval U32be u32be(std::size_t at) { return inside(U32be{at}); }
    template <std::size_t N>
    static consteval Text<N> text(std::size_t at) {
        return inside(Text<N>{at});
    }
    static consteval Tag tag(std::size_t at, std::string_view bytes) {
        return inside(Tag{at, bytes});
    }

  private:
    // Evaluated at compile time only: a field past the end stops the build here.
    template <typename F>
    static consteval F inside(F field) {
        if (field.end() > Size) throw "a field past the end of its header";
        return field;
    }
};

}  // namespace formats
