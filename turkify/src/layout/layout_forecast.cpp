/*
 * Predicts the kerning and hinting notes for a planned letter without changing the font. The
 * kerning answer comes from a trial run: a pretend clone of the model glyph goes through the GPOS
 * and kern cloning, and a callback records whether a pair value was asked for. Answers are cached
 * per model, so letters that share one cost a single trial.
 */
#include "layout/layout_forecast.h"

#include <vector>

#include "layout/hinting.h"
#include "sfnt/font.h"
#include "sfnt/kerning.h"
#include "texts.h"

namespace turkify {

namespace {

// Whether any pair of the font's kerning tables takes `model`: the pairs a
// new letter made from it joins, each measured on the outlines.
bool takes_part_in_kerning(const sfnt::Font& font, std::uint16_t model) {
  // The clone takes the next free id, glyph_count, which has to fit 16 bits; from 0xFFFF glyphs up
  // the trial is skipped and the answer is no.
  if (font.glyph_count() >= 0xFFFF)
    return false;
  const std::vector<sfnt::GlyphClone> clones{
      {static_cast<std::uint16_t>(font.glyph_count()), model}};
  bool kerned = false;
  // Returning slot.value keeps the value as it was; what the cloning returns is discarded, and
  // only the fact of this call matters.
  const sfnt::KerningChooser note = [&](const sfnt::KerningSlot& slot) {
    kerned = true;
    return slot.value;
  };
  if (font.has_table("GPOS"))
    sfnt::clone_in_gpos(font.table_bytes("GPOS"), clones, note);
  if (!kerned && font.has_table("kern"))
    sfnt::clone_in_kern(font.table_bytes("kern"), clones, note);
  return kerned;
}

} // namespace

bool LayoutForecast::kerns(const std::string& model) {
  const auto known = m_kerns.find(model);
  if (known != m_kerns.end())
    return known->second;
  const auto id = m_font.glyph_id(model);
  bool kerned = false;
  try {
    kerned = id && takes_part_in_kerning(m_font, *id);
  } catch (const std::exception&) {
    kerned = false; // a damaged table is copied as it is, not measured
  }
  return m_kerns.emplace(model, kerned).first->second;
}

std::string LayoutForecast::for_dotless(const sfnt::Glyph& glyph, const std::string& i) {
  std::string notes;
  if (kerns(i))
    notes += texts::KERNING_TO_MEASURE;
  if (const auto hinted = hinted_dotless(m_font, glyph, i)) {
    notes += hinted->kind == DotlessHinting::kept ? texts::HINTING_FROM_I : texts::HINTING_TO_WRITE;
  }
  return notes;
}

std::string LayoutForecast::for_composite(const sfnt::Glyph& composite, const sfnt::Glyph& mark) {
  std::string notes;
  if (!composite.components.empty()) {
    const std::string& base = composite.components.front().glyph_name;
    // A base that is itself a new letter is judged by the model registered for it through kern_as.
    const auto model = m_models.find(base);
    if (kerns(model == m_models.end() ? base : model->second))
      notes += texts::KERNING_TO_MEASURE;
  }
  if (mark_gap_program(m_font, composite, mark))
    notes += texts::HINTING_TO_WRITE;
  return notes;
}

} // namespace turkify
