#pragma once

// What each fuzz target does with one input. Kept apart from libFuzzer so
// the normal build runs the same code over the inputs that once broke it.

#include <cstdint>
#include <span>
#include <stdexcept>

namespace fuzz {

// An input broke a promise the font library or the engine makes: an error
// that is not the library's own, a font we wrote that does not reopen, a
// file left behind or changed.
class BrokenPromise : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// FontPackage::from_bytes (a font, WOFF, WOFF2 or collection), then, for
// each face, everything a caller can reach: glyph order, every glyph read,
// drawn and rebuilt, metrics, character maps, names, layout cloning, GSUB
// read as records and written back, to_bytes and reopening, an edit written
// and reopened; the container written again after the edits reopens with
// its faces.
void open_font(std::span<const std::uint8_t> bytes);

// turkify::analyze of the opened font (a container's first face), in
// memory: a whole record or sfnt::Error.
void analyze_font(std::span<const std::uint8_t> bytes);

// turkify::convert of the opened font, in memory, in one of the modes
// chosen by the input's length (only missing or all, renamed or not, placed
// by the rules or by the font, marks derived or not, layout of the base or of
// the designer): the converted font reopens with its new letters mapped,
// drawable and present in its analysis; a result that is no success has no
// font.
void convert_font(std::span<const std::uint8_t> bytes);

} // namespace fuzz
