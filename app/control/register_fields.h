#pragma once
// The registers as the Register View shows and edits them: one table of RegisterValues members.
// A field is an 8-bit register, a pair of them read as one 16-bit value (high byte first, as the
// 8085 pairs them: PSW is A and the flags byte), or a 16-bit register (SP, PC).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/registers.h"

struct RegisterField {
    using Byte = std::uint8_t RegisterValues::*;
    using Word = std::uint16_t RegisterValues::*;

    std::string_view name;
    Byte high; // the register itself, or a pair's high byte
    Byte low;  // a pair's low byte
    Word word; // SP and PC

    constexpr int digits() const { return high != nullptr && low == nullptr ? 2 : 4; }
    constexpr unsigned maximum() const { return digits() == 2 ? 0xFFu : 0xFFFFu; }

    unsigned read(const RegisterValues& values) const {
        if (word != nullptr) return values.*word;
        if (low == nullptr) return values.*high;
        return static_cast<unsigned>(values.*high << 8 | values.*low);
    }
    // value is cut to the field's width.
    void write(RegisterValues& values, unsigned value) const {
        if (word != nullptr) {
            values.*word = static_cast<std::uint16_t>(value);
        } else if (low == nullptr) {
            values.*high = static_cast<std::uint8_t>(value);
        } else {
            values.*high = static_cast<std::uint8_t>(value >> 8);
            values.*low = static_cast<std::uint8_t>(value);
        }
    }
};

namespace register_fields_detail {
constexpr RegisterField byte(std::string_view name, RegisterField::Byte member) {
    return {name, member, nullptr, nullptr};
}
constexpr RegisterField pair(std::string_view name, RegisterField::Byte high, RegisterField::Byte low) {
    return {name, high, low, nullptr};
}
constexpr RegisterField word(std::string_view name, RegisterField::Word member) {
    return {name, nullptr, nullptr, member};
}
} // namespace register_fields_detail

// In the Register View's order, three a row: each register, its partner, and the pair they make;
// then SP and PC.
inline constexpr std::array<RegisterField, 14> REGISTER_FIELDS = [] {
    using namespace register_fields_detail;
    using V = RegisterValues;
    return std::array<RegisterField, 14>{
        byte("A", &V::a),   byte("F", &V::flags), pair("PSW", &V::a, &V::flags),
        byte("B", &V::b),   byte("C", &V::c),     pair("BC", &V::b, &V::c),
        byte("D", &V::d),   byte("E", &V::e),     pair("DE", &V::d, &V::e),
        byte("H", &V::h),   byte("L", &V::l),     pair("HL", &V::h, &V::l),
        word("SP", &V::sp), word("PC", &V::pc),
    };
}();

// The field named name (as the table spells it), if any.
constexpr std::optional<std::size_t> registerFieldIndex(std::string_view name) {
    for (std::size_t i = 0; i < REGISTER_FIELDS.size(); ++i)
        if (REGISTER_FIELDS[i].name == name) return i;
    return std::nullopt;
}
