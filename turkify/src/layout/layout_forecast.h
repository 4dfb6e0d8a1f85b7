#pragma once

// What the designer layout will make for a letter an analysis plans, told
// as the texts a conversion's "how" will carry: that the letter's kerning
// will be measured on its outlines (its base kerns), that a glyph program
// will be written for it, or that ı will keep i's.

#include <map>
#include <string>

#include "font_access.h"

namespace turkify {

class LayoutForecast {
public:
  explicit LayoutForecast(const sfnt::Font& font) : m_font(font) {}

  // For ı, planned as `glyph`, cut from `i`.
  std::string for_dotless(const sfnt::Glyph& glyph, const std::string& i);
  // For a letter planned as `composite`, whose mark component is `mark`
  // (a glyph the conversion may add first).
  std::string for_composite(const sfnt::Glyph& composite, const sfnt::Glyph& mark);
  // A letter built on `glyph`, itself a new letter (î on ı), kerns as the
  // letters built on `model` (i).
  void kern_as(const std::string& glyph, const std::string& model) { m_models[glyph] = model; }

private:
  bool kerns(const std::string& model);

  const sfnt::Font& m_font;
  std::map<std::string, bool> m_kerns;
  std::map<std::string, std::string> m_models;
};

} // namespace turkify
