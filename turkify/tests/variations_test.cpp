// The variation model the engine writes a new glyph's deltas with, and the
// regions it adds where the font's own do not peak.

#include <gtest/gtest.h>

#include <vector>

#include "variations.h"

namespace {

using sfnt::VariationRegion;
using turkify::PointOffsets;

// The offsets the deltas give at a location: what a renderer computes.
PointOffsets offsets_at(const std::vector<VariationRegion>& regions,
                        const std::vector<PointOffsets>& deltas, const std::vector<double>& at) {
  PointOffsets sum(deltas.front().size());
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const double s = sfnt::region_scalar(regions[k], at);
    for (std::size_t i = 0; i < sum.size(); ++i) {
      sum[i].first += s * deltas[k][i].first;
      sum[i].second += s * deltas[k][i].second;
    }
  }
  return sum;
}

// Whatever the font's regions and their order, the deltas give back the
// offsets at every peak: overlapping regions (an intermediate one inside an
// axis end's), a corner of two axes, regions written in any order.
TEST(VariationModel, DeltasGiveTheOffsetsAtEveryPeak) {
  const std::vector<std::vector<VariationRegion>> cases = {
      {{{-1, -1, 0}}, {{0, 1, 1}}},
      {{{-1, -1, 0}}, {{-1, -0.5, 0}}, {{0, 1, 1}}, {{0, 0.25, 1}}},
      {{{0, 1, 1}, {0, 0, 0}}, {{0, 0, 0}, {-1, -1, 0}}, {{0, 1, 1}, {-1, -1, 0}}},
      {{{0, 1, 1}, {-1, -1, 0}}, {{0, 0, 0}, {-1, -1, 0}}, {{0, 1, 1}, {0, 0, 0}}},
  };
  for (const auto& given : cases) {
    const auto regions = turkify::model_order(given);
    ASSERT_EQ(regions.size(), given.size());
    std::vector<PointOffsets> wanted;
    for (std::size_t k = 0; k < regions.size(); ++k) {
      wanted.push_back({{0, 0}, {10.0 * (k + 1), -7.0 * k}});
    }
    const auto deltas = turkify::model_deltas(regions, wanted);
    for (std::size_t k = 0; k < regions.size(); ++k) {
      const auto got = offsets_at(regions, deltas, turkify::peak_of(regions[k]));
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, wanted[k][i].first, 1e-9) << k;
        EXPECT_NEAR(got[i].second, wanted[k][i].second, 1e-9) << k;
      }
    }
  }
}

// Fewer axes first, then nearer the default first.
TEST(VariationModel, OrderAndRegionsWithoutPeakLeftOut) {
  const auto ordered = turkify::model_order({{{0, 1, 1}, {-1, -1, 0}},
                                             {{0, 0, 0}, {0, 0, 0}},
                                             {{0, 0.5, 1}, {0, 0, 0}},
                                             {{0, 1, 1}, {0, 0, 0}}});
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0], (VariationRegion{{0, 0.5, 1}, {0, 0, 0}}));
  EXPECT_EQ(ordered[1], (VariationRegion{{0, 1, 1}, {0, 0, 0}}));
  EXPECT_EQ(ordered[2], (VariationRegion{{0, 1, 1}, {-1, -1, 0}}));
}

// Two regions peaking at one location cannot both be solved for: each
// takes what the ones before it leave.
TEST(VariationModel, RegionsOfOnePeakTakeTheRemainder) {
  const std::vector<VariationRegion> regions{{{0, 1, 1}}, {{0.5, 1, 1}}};
  const auto deltas = turkify::model_deltas(regions, {{{8, 2}}, {{8, 2}}});
  EXPECT_EQ(deltas[0], (PointOffsets{{8, 2}}));
  EXPECT_EQ(deltas[1], (PointOffsets{{0, 0}}));
}

// A named instance or axis end where no region peaks gains a region that
// reaches to the nearest stops on each side; one at a peak gains none.
TEST(VariationModel, RegionsForInstancesBetweenThePeaks) {
  const std::vector<VariationRegion> font{{{-1, -1, 0}, {0, 0, 0}}, {{0, 0.6, 1}, {0, 0, 0}}};
  const auto added = turkify::regions_for_locations(
      font, {{-0.5, 0}, {-1, 0}, {0.3, 0}, {1, 0}, {0.3, -1}, {0, 0}});
  const std::vector<VariationRegion> want{
      {{-1, -0.5, 0}, {0, 0, 0}},
      {{0, 0.3, 0.6}, {0, 0, 0}},
      {{0.6, 1, 1}, {0, 0, 0}},
      {{0, 0.3, 0.6}, {-1, -1, 0}},
  };
  EXPECT_EQ(added, want);
}

} // namespace
