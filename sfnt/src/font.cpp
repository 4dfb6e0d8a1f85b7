/*
 * Forwards the public font interface to a FontData object that holds the state and does the work.
 * Opening a path or taking bytes builds that object, and the calls after it read or change it
 * through `m`. Arguments taken by value are moved on, so large tables and glyphs are not copied on
 * the way. Checks and errors come from the layer below, and results returned by reference or span
 * point into memory that the font owns.
 */
#include "sfnt/font.h"

#include "file_io.h"
#include "font_data.h"
#include "outline.h"

namespace sfnt {

Font::Font(std::unique_ptr<FontData> data) : m(std::move(data)) {}
// The move operations and the destructor are defaulted here, where font_data.h has made FontData a
// complete type. A font that was moved from holds no data, so it may only be assigned to or
// destroyed.
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

Font Font::open(const std::filesystem::path& path) {
  return Font(std::make_unique<FontData>(detail::read_font_file(path)));
}

Font Font::from_bytes(std::vector<std::uint8_t> bytes) {
  return Font(std::make_unique<FontData>(std::move(bytes)));
}

std::vector<std::uint8_t> Font::to_bytes() const {
  return m->to_bytes();
}

void Font::save(const std::filesystem::path& destination) const {
  m->save(destination);
}

bool Font::has_table(std::string_view tag) const {
  return m->has_table(tag);
}
std::vector<std::string> Font::table_tags() const {
  return m->table_tags();
}
// This is the table as a save would write it, so asking for one that depends on edits may build
// the output first. The span into such a table ends with the next change to the font.
std::span<const std::uint8_t> Font::table_bytes(std::string_view tag) const {
  return m->written_table(tag);
}
// Unlike table_bytes, this builds nothing and does not show edits to glyphs, metrics, names or the
// character map. Bytes given to set_table_bytes are seen.
std::span<const std::uint8_t> Font::stored_table_bytes(std::string_view tag) const {
  return m->stored_table(tag);
}
void Font::set_table_bytes(std::string_view tag, std::vector<std::uint8_t> bytes) {
  m->set_table_bytes(tag, std::move(bytes));
}
void Font::remove_table(std::string_view tag) {
  m->remove_table(tag);
}

std::uint16_t Font::units_per_em() const {
  return m->units_per_em();
}
std::uint16_t Font::glyph_count() const {
  // The cast loses nothing, because FontData refuses an order of more than 65535 names. Appended
  // names are counted even when they have no glyph yet.
  return static_cast<std::uint16_t>(m->glyph_order().size());
}

std::optional<CodepointMap> Font::best_unicode_map() const {
  return m->best_unicode_map();
}
std::optional<CodepointMap>
Font::best_unicode_map(std::span<const std::uint32_t> code_points) const {
  return m->best_unicode_map(code_points);
}
std::size_t Font::best_unicode_map_size() const {
  return m->best_unicode_map_size();
}
std::vector<CmapSubtableInfo> Font::cmap_subtables() const {
  return m->cmap_subtables();
}
CodepointMap Font::cmap_subtable_map(std::size_t index) const {
  return m->cmap_subtable_map(index);
}
void Font::set_cmap_entry(std::size_t index, std::uint32_t code_point,
                          const std::string& glyph_name) {
  m->set_cmap_entry(index, code_point, glyph_name);
}

const std::vector<std::string>& Font::glyph_order() const {
  return m->glyph_order();
}
std::optional<std::uint16_t> Font::glyph_id(const std::string& name) const {
  return m->glyph_id(name);
}
void Font::set_glyph_order(std::vector<std::string> order) {
  m->set_glyph_order(std::move(order));
}
void Font::append_to_glyph_order(const std::string& name) {
  m->append_to_glyph_order(name);
}

bool Font::has_glyf() const {
  return m->has_glyf();
}
bool Font::has_outlines() const {
  return m->has_outlines();
}
bool Font::has_glyph(const std::string& name) const {
  return m->has_glyph(name);
}
const Glyph& Font::glyph(const std::string& name) const {
  return m->glyph(name);
}
void Font::put_glyph(const std::string& name, Glyph glyph) {
  m->put_glyph(name, std::move(glyph));
}
void Font::remove_glyph(const std::string& name) {
  m->remove_glyph(name);
}

void Font::draw_glyph(const std::string& name, Pen& pen) const {
  m->draw_glyph(name, pen);
}
// Draws a glyph value that need not be stored in the font; the font serves to find its components
// by name.
void Font::draw_glyph(const Glyph& glyph, Pen& pen) const {
  m->draw_glyph(glyph, pen);
}

HorizontalMetrics Font::metrics(const std::string& name) const {
  return m->metrics(name);
}
void Font::set_metrics(const std::string& name, HorizontalMetrics metrics) {
  m->set_metrics(name, metrics);
}
void Font::set_metrics_model(const std::string& name, const std::string& model) {
  m->set_metrics_model(name, model);
}

std::vector<NameRecord> Font::name_records() const {
  return m->name_records();
}
void Font::set_name(const std::string& text, std::uint16_t name_id, std::uint16_t platform_id,
                    std::uint16_t encoding_id, std::uint16_t language_id) {
  m->set_name(text, name_id, platform_id, encoding_id, language_id);
}

double Font::italic_angle() const {
  return m->italic_angle();
}

std::uint16_t Font::variation_axis_count() const {
  return m->variation_axis_count();
}
std::vector<VariationRegion> Font::glyph_variation_regions(const std::string& name) const {
  return m->glyph_variation_regions(name);
}
std::vector<std::vector<double>> Font::named_instance_locations() const {
  return m->named_instance_locations();
}
void Font::set_location(std::vector<double> normalized) {
  m->set_location(std::move(normalized));
}
const std::vector<double>& Font::location() const {
  return m->location();
}
void Font::set_glyph_variations(const std::string& name, std::vector<GlyphVariation> variations) {
  m->set_glyph_variations(name, std::move(variations));
}

} // namespace sfnt
