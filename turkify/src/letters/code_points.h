#pragma once

// The code points the letter checks measure the font by, beyond the
// engine's own tables: asked of the character map with the rest.

#include <array>
#include <cstdint>
#include <span>

namespace turkify {

// Small letters that reach the x-height and no higher.
inline constexpr std::array<std::uint32_t, 7> X_HEIGHT_LETTERS = {'x', 'z', 'v', 'w',
                                                                  'u', 'n', 'm'};

// The letters with a cedilla a font may have of its own.
inline constexpr std::array<std::uint32_t, 6> CEDILLA_LETTERS = {0x00C7, 0x00E7, 0x015E,
                                                                 0x015F, 0x0162, 0x0163};

// Letters of both cases, with and without ascenders and descenders, in
// which guide lines drawn into every letter are looked for.
inline constexpr std::array<std::uint32_t, 16> GUIDE_LETTERS = {
    'a', 'c', 'e', 'g', 'n', 'o', 's', 'u', 'x', 'A', 'C', 'E', 'H', 'O', 'S', 'U'};

// The font's spacing marks whose strokes show the texture of its marks:
// acute, grave, dieresis, circumflex, tilde, breve, dot, ring, cedilla.
inline constexpr std::array<std::uint32_t, 9> TEXTURE_MARKS = {
    0x00B4, 0x0060, 0x00A8, 0x02C6, 0x02DC, 0x02D8, 0x02D9, 0x02DA, 0x00B8};

std::span<const std::uint32_t> letter_check_code_points();

} // namespace turkify
