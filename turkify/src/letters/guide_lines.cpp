#include "letters/guide_lines.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "dotless_i.h"
#include "letters/code_points.h"

namespace turkify {
ContourKey key_of(const std::vector<sfnt::PenStep>& contour) {
  ContourKey key;
  for (const sfnt::PenStep& step : contour) {
    for (const sfnt::Point& p : step.points) {
      key.emplace_back(std::lround(p.x), std::lround(p.y));
    }
  }
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  return key;
}

std::set<ContourKey>
guides_of(const std::vector<std::vector<std::vector<sfnt::PenStep>>>& letters) {
  if (letters.size() < MIN_GUIDE_SAMPLES) {
    return {};
  }
  std::map<ContourKey, std::size_t> seen;
  for (const auto& letter : letters) {
    std::set<ContourKey> keys;
    for (const auto& contour : letter) {
      ContourKey key = key_of(contour);
      if (key.size() >= 2) {
        keys.insert(std::move(key));
      }
    }
    for (const ContourKey& key : keys) {
      ++seen[key];
    }
  }
  std::set<ContourKey> guides;
  for (const auto& [key, count] : seen) {
    if (double(count) >= GUIDE_SHARE * double(letters.size())) {
      guides.insert(key);
    }
  }
  return guides;
}

std::set<ContourKey> _guide_contours(const sfnt::Font& font, const CodepointMap& cmap) {
  std::vector<std::vector<std::vector<sfnt::PenStep>>> letters;
  for (const std::uint32_t cp : GUIDE_LETTERS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end()) {
      continue;
    }
    try {
      letters.push_back(split_contours(_record_outline(font, entry->second)));
    } catch (...) {
      // A letter that cannot be drawn says nothing of the font's guides.
    }
  }
  return guides_of(letters);
}

std::optional<Bounds> _bounds_without_guides(const sfnt::Font& font, const std::string& name,
                                             const std::set<ContourKey>& guides) {
  if (guides.empty()) {
    return _bounds_of_glyph(font, name);
  }
  std::vector<sfnt::PenStep> kept;
  for (const auto& contour : split_contours(_record_outline(font, name))) {
    if (!guides.contains(key_of(contour))) {
      kept.insert(kept.end(), contour.begin(), contour.end());
    }
  }
  if (kept.empty()) {
    return std::nullopt;
  }
  return _bounds_of_outline(font, _build_outline(kept));
}

} // namespace turkify
