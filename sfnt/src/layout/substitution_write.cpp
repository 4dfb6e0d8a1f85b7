// GSUB written from typed records in one pass. Each subtable is packed on
// its own (its coverage, classes and rule sets after it, identical ones
// once); the lookups are then laid out after the lists, their subtables
// after all lookup headers. A plain lookup that cannot reach one of its
// subtables with a 16-bit offset is promoted to an Extension lookup: its
// subtables move to the end behind 8-byte Extension subtables, and the
// layout is made again until every offset fits.

#include <algorithm>
#include <map>

#include "layout/common.h"
#include "sfnt/substitution_table.h"

namespace sfnt::gsub {

namespace {

using detail::Bytes;
using detail::Writer;
using detail::layout::ClassDef;
using detail::layout::Packer;
using detail::layout::Unfit;
using detail::layout::write_class_def;
using detail::layout::write_coverage;

// When writing, this bit follows from whether a lookup has a mark filtering set, not from the
// stored flag.
constexpr std::uint16_t USE_MARK_FILTERING_SET = 0x0010;
// Format, real type and a 32-bit offset: 2 + 2 + 4 bytes. lay_out reserves this much, so it must
// match what write_lookup_list writes for each Extension subtable.
constexpr std::size_t EXTENSION_SUBTABLE_SIZE = 8;

// Every count passes through here before it is narrowed. 65535 still fits; 65536 throws Unfit,
// which ends the whole write with no result.
std::uint16_t count16(std::size_t n) {
  if (n > UINT16_MAX)
    throw Unfit{};
  return static_cast<std::uint16_t>(n);
}

// The output is always exactly four bytes, which the record layouts rely on: a shorter tag such as
// "cv1" gets a trailing space, a longer one is cut.
void write_tag(Writer& w, const std::string& tag) {
  std::string padded = tag;
  padded.resize(4, ' ');
  for (char c : padded)
    w.u8(static_cast<std::uint8_t>(c));
}

void write_u16s(Writer& w, const std::vector<std::uint16_t>& values) {
  w.u16(count16(values.size()));
  for (std::uint16_t v : values)
    w.u16(v);
}

// The keys come in the map's own order. Callers walk the same map again for the arrays beside the
// coverage, so index i means the same glyph in both.
template <typename Map> GlyphList keys_of(const Map& map) {
  GlyphList keys;
  keys.reserve(map.size());
  for (const auto& entry : map)
    keys.push_back(entry.first);
  return keys;
}

// The leading zero is the reserved field that read_lang_sys skips.
Bytes write_lang_sys(const LangSys& lang_sys) {
  Writer w;
  w.u16(0);
  w.u16(lang_sys.required_feature);
  write_u16s(w, lang_sys.features);
  return w.take();
}

// Built from the inside out: language systems are packed into their script, and the finished
// script into the list, so each offset counts from the table that holds it. Tag and offset must be
// written in turn, as together they form one record.
Bytes write_scripts(const std::vector<Script>& scripts) {
  Packer list;
  list.head().u16(count16(scripts.size()));
  for (const Script& script : scripts) {
    write_tag(list.head(), script.tag);
    Packer s;
    // Empty bytes stand for a missing default language system and give a null offset. This field
    // comes before the language count in the format.
    s.nullable_offset_to(script.default_lang_sys ? write_lang_sys(*script.default_lang_sys)
                                                 : Bytes{});
    s.head().u16(count16(script.languages.size()));
    for (const LanguageRecord& language : script.languages) {
      write_tag(s.head(), language.tag);
      s.offset_to(write_lang_sys(language.lang_sys));
    }
    list.offset_to(s.finish());
  }
  return list.finish();
}

Bytes write_features(const std::vector<Feature>& features) {
  Packer list;
  list.head().u16(count16(features.size()));
  for (const Feature& feature : features) {
    write_tag(list.head(), feature.tag);
    Packer f;
    // Parameters go out as the raw bytes that were read; a feature without any gets a null offset.
    f.nullable_offset_to(feature.params);
    write_u16s(f.head(), feature.lookups);
    list.offset_to(f.finish());
  }
  return list.finish();
}

// Chooses the shorter format 1 when one delta serves all pairs. 5 to 15 and 9 to 19 share delta 10
// and need no array; 5 to 15 and 9 to 20 do not, so format 2 lists both substitutes.
Bytes write_single(const SingleSubst& single) {
  const GlyphList covered = keys_of(single.mapping);
  // Starts false for an empty map, which then goes out as format 2 with count 0; otherwise the
  // delta would be taken from begin() of an empty map.
  bool one_delta = !covered.empty();
  const auto delta = [](const auto& entry) {
    // The difference is taken modulo 65536, matching the addition in read_single: 65535 to 1 is a
    // delta of 2.
    return static_cast<std::uint16_t>(entry.second - entry.first);
  };
  for (const auto& entry : single.mapping)
    one_delta = one_delta && delta(entry) == delta(*single.mapping.begin());
  Packer packer;
  Writer& w = packer.head();
  w.u16(one_delta ? 1 : 2);
  packer.offset_to(write_coverage(covered));
  if (one_delta) {
    w.u16(delta(*single.mapping.begin()));
  } else {
    w.u16(count16(covered.size()));
    for (const auto& entry : single.mapping)
      w.u16(entry.second);
  }
  return packer.finish();
}

Bytes write_sequences(const SequenceSubst& subst) {
  Packer packer;
  packer.head().u16(1);
  packer.offset_to(write_coverage(keys_of(subst.sequences)));
  packer.head().u16(count16(subst.sequences.size()));
  // Walks the map in the same order as keys_of did for the coverage, which is what ties each
  // offset to its glyph.
  for (const auto& [glyph, sequence] : subst.sequences) {
    Writer s;
    write_u16s(s, sequence);
    packer.offset_to(s.take());
  }
  return packer.finish();
}

// Each ligature is packed into its set and each set into the subtable, since ligature offsets
// count from the set. The order within a set is left alone because earlier ligatures are
// preferred.
Bytes write_ligatures(const LigatureSubst& subst) {
  Packer packer;
  packer.head().u16(1);
  packer.offset_to(write_coverage(keys_of(subst.ligatures)));
  packer.head().u16(count16(subst.ligatures.size()));
  for (const auto& [first, ligatures] : subst.ligatures) {
    Packer set;
    set.head().u16(count16(ligatures.size()));
    for (const Ligature& ligature : ligatures) {
      Writer l;
      l.u16(ligature.glyph);
      // The first glyph is the map key and is not among the components, but the count includes it:
      // 2 stored components are written as 3.
      l.u16(count16(ligature.components.size() + 1));
      for (GlyphId g : ligature.components)
        l.u16(g);
      set.offset_to(l.take());
    }
    packer.offset_to(set.finish());
  }
  return packer.finish();
}

// Writes no count. The caller does that, because plain contexts need it ahead of the input array
// and not next to the records.
void write_records(Writer& w, const std::vector<LookupRecord>& records) {
  for (const LookupRecord& record : records) {
    w.u16(record.sequence_index);
    w.u16(record.lookup_index);
  }
}

// The counterpart of read_rule; field order must change in both together. The input count is one
// more than the stored values, for the first position that the coverage or class fixes.
Bytes write_rule(const ContextRule& rule, bool chained) {
  Writer w;
  if (chained) {
    write_u16s(w, rule.backtrack);
    w.u16(count16(rule.input.size() + 1));
    for (std::uint16_t v : rule.input)
      w.u16(v);
    write_u16s(w, rule.lookahead);
    w.u16(count16(rule.records.size()));
  } else {
    w.u16(count16(rule.input.size() + 1));
    w.u16(count16(rule.records.size()));
    for (std::uint16_t v : rule.input)
      w.u16(v);
  }
  write_records(w, rule.records);
  return w.take();
}

// A set without rules becomes a null offset instead of an empty table. It still takes up its slot,
// since a set is found by its index.
void write_rule_sets(Packer& packer, const std::vector<std::vector<ContextRule>>& sets,
                     bool chained) {
  packer.head().u16(count16(sets.size()));
  for (const std::vector<ContextRule>& rules : sets) {
    if (rules.empty()) {
      packer.head().u16(0);
      continue;
    }
    Packer set;
    set.head().u16(count16(rules.size()));
    for (const ContextRule& rule : rules)
      set.offset_to(write_rule(rule, chained));
    packer.offset_to(set.finish());
  }
}

// Class 0 entries are left out because a glyph that is not listed has class 0 anyway. An empty map
// still gives a class table with a regular offset, which reads back as an empty map.
Bytes write_classes(const ClassDefinition& classes) {
  ClassDef def;
  for (const auto& [glyph, glyph_class] : classes)
    if (glyph_class != 0)
      def.add(glyph, glyph_class);
  def.normalise();
  return write_class_def(def);
}

void write_coverages(Packer& packer, const std::vector<GlyphList>& coverages) {
  packer.head().u16(count16(coverages.size()));
  for (const GlyphList& coverage : coverages)
    packer.offset_to(write_coverage(coverage));
}

// Fields go into the head in the order in which read_context takes them. w and packer.head() are
// the same writer, so direct values and offsets line up in the order of the calls.
Bytes write_context(const ContextSubst& subst, bool chained) {
  Packer packer;
  Writer& w = packer.head();
  w.u16(subst.format);
  if (subst.format == 1) {
    packer.offset_to(write_coverage(subst.coverage));
    // A caller that builds the record itself must keep one rule set for each covered glyph, in
    // coverage order; read_context ensures this with its resize.
    write_rule_sets(packer, subst.rules, chained);
  } else if (subst.format == 2) {
    packer.offset_to(write_coverage(subst.coverage));
    if (chained)
      packer.offset_to(write_classes(subst.backtrack_classes));
    packer.offset_to(write_classes(subst.input_classes));
    if (chained)
      packer.offset_to(write_classes(subst.lookahead_classes));
    write_rule_sets(packer, subst.rules, chained);
  } else if (chained) {
    write_coverages(packer, subst.backtrack);
    write_coverages(packer, subst.input);
    write_coverages(packer, subst.lookahead);
    w.u16(count16(subst.records.size()));
    write_records(w, subst.records);
  } else {
    // The plain form needs both counts before the offsets, so write_coverages, which puts a count
    // directly before its array, cannot be used here.
    w.u16(count16(subst.input.size()));
    w.u16(count16(subst.records.size()));
    for (const GlyphList& coverage : subst.input)
      packer.offset_to(write_coverage(coverage));
    write_records(w, subst.records);
  }
  return packer.finish();
}

Bytes write_reverse_chain(const ReverseChainSubst& subst) {
  Packer packer;
  packer.head().u16(1);
  packer.offset_to(write_coverage(subst.coverage));
  write_coverages(packer, subst.backtrack);
  write_coverages(packer, subst.lookahead);
  write_u16s(packer.head(), subst.substitutes);
  return packer.finish();
}

// The lookup's type decides the format, and the variant must hold the matching record. Checking
// first turns a mismatch into Unfit; std::get alone would throw std::bad_variant_access, which
// write_substitution_table does not catch.
Bytes write_subtable(std::uint16_t type, const Subtable& subtable) {
  const auto expect = [&](bool matches) {
    if (!matches)
      throw Unfit{}; // a subtable of another type than its lookup's
  };
  switch (type) {
  case SINGLE:
    expect(std::holds_alternative<SingleSubst>(subtable));
    return write_single(std::get<SingleSubst>(subtable));
  case MULTIPLE:
  case ALTERNATE:
    expect(std::holds_alternative<SequenceSubst>(subtable));
    return write_sequences(std::get<SequenceSubst>(subtable));
  case LIGATURE:
    expect(std::holds_alternative<LigatureSubst>(subtable));
    return write_ligatures(std::get<LigatureSubst>(subtable));
  case CONTEXT:
  case CHAINED_CONTEXT:
    expect(std::holds_alternative<ContextSubst>(subtable));
    return write_context(std::get<ContextSubst>(subtable), type == CHAINED_CONTEXT);
  case REVERSE_CHAINED:
    expect(std::holds_alternative<ReverseChainSubst>(subtable));
    return write_reverse_chain(std::get<ReverseChainSubst>(subtable));
  default:
    throw Unfit{};
  }
}

// Rounds up to an even number: 7 becomes 8, and 8 stays 8.
std::size_t even(std::size_t n) {
  return (n + 1) & ~std::size_t{1};
}

// Where each part of the lookup list goes, from the lookup list's start.
struct LookupLayout {
  std::vector<std::size_t> headers;              // each lookup's table
  std::vector<std::vector<std::size_t>> stubs;   // Extension subtables, per lookup
  std::vector<std::vector<std::size_t>> targets; // each subtable's own bytes
  std::size_t end = 0;
};

// Type, flag and subtable count take 6 bytes, each offset 2, and a mark filtering set 2 more: 3
// subtables with a set give 14. This must equal what write_lookup_list writes for a header.
std::size_t header_size(const Lookup& lookup) {
  return 6 + 2 * lookup.subtables.size() + (lookup.mark_filtering_set ? 2 : 0);
}

// Only computes positions. Two plain lookups with one subtable each, of 7 and 10 bytes, get
// headers at 6 and 14; their subtables start at 22 and at 30, because 22 + 7 = 29 is rounded up to
// even.
LookupLayout lay_out(const std::vector<Lookup>& lookups, const std::vector<bool>& extension,
                     const std::vector<std::vector<Bytes>>& blobs) {
  LookupLayout layout;
  // The list begins with its count and one 16-bit offset for each lookup.
  std::size_t at = 2 + 2 * lookups.size();
  for (const Lookup& lookup : lookups) {
    layout.headers.push_back(at);
    at += header_size(lookup);
  }
  layout.stubs.resize(lookups.size());
  layout.targets.resize(lookups.size());
  // Extension subtables come straight after the headers and before all other data, because the
  // lookups still reach them through 16-bit offsets.
  for (std::size_t i = 0; i < lookups.size(); ++i)
    if (extension[i])
      for (std::size_t j = 0; j < blobs[i].size(); ++j, at += EXTENSION_SUBTABLE_SIZE)
        layout.stubs[i].push_back(at);
  // Plain lookups' subtables first, in the order of their lookups, nearest
  // to their headers; then those behind Extension subtables.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < lookups.size(); ++i)
      if (extension[i] == (pass == 1))
        for (const Bytes& blob : blobs[i]) {
          layout.targets[i].push_back(at);
          at = even(at + blob.size());
        }
  layout.end = at;
  return layout;
}

// The first plain lookup that cannot reach a subtable, if any.
std::optional<std::size_t> unreachable(const LookupLayout& layout,
                                       const std::vector<bool>& extension) {
  // Distances count from the lookup's own header, not from the list: with a header at 10, a
  // subtable at 65545 is just in reach and one at 65546 is not.
  for (std::size_t i = 0; i < layout.headers.size(); ++i) {
    if (extension[i])
      continue;
    for (std::size_t target : layout.targets[i])
      if (target - layout.headers[i] > UINT16_MAX)
        return i;
  }
  return std::nullopt;
}

// Subtables are packed once and their bytes kept; a new layout only moves them. Type 0, EXTENSION
// and unknown types are refused, as lookup.type must name the real kind and Extension use is told
// by the extension member.
Bytes write_lookup_list(const std::vector<Lookup>& lookups) {
  std::vector<std::vector<Bytes>> blobs;
  std::vector<bool> extension;
  for (const Lookup& lookup : lookups) {
    if (lookup.type == EXTENSION || lookup.type == 0 || lookup.type > REVERSE_CHAINED)
      throw Unfit{};
    auto& own = blobs.emplace_back();
    for (const Subtable& subtable : lookup.subtables)
      own.push_back(write_subtable(lookup.type, subtable));
    extension.push_back(lookup.extension);
  }
  LookupLayout layout = lay_out(lookups, extension, blobs);
  // Each round turns one plain lookup into an Extension lookup and none is ever turned back, so
  // the loop ends after at most as many rounds as there are lookups. The layout must be remade
  // each time, because the new Extension subtables push the remaining plain data back while the
  // promoted data leaves its place.
  while (const auto index = unreachable(layout, extension)) {
    extension[*index] = true;
    layout = lay_out(lookups, extension, blobs);
  }

  // From here on the bytes must come out in exactly the order lay_out assumed: offsets, headers,
  // Extension subtables, then data. The writer only appends, so any difference in size or order
  // would make the offsets already written point to wrong places.
  Writer w;
  w.u16(count16(lookups.size()));
  for (std::size_t header : layout.headers) {
    if (header > UINT16_MAX)
      throw Unfit{};
    w.u16(static_cast<std::uint16_t>(header));
  }
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    const Lookup& lookup = lookups[i];
    w.u16(extension[i] ? std::uint16_t{EXTENSION} : lookup.type);
    // The bit is forced to agree with the optional value, so a reader looks for the extra field
    // exactly when it is written below.
    w.u16(lookup.mark_filtering_set ? lookup.flag | USE_MARK_FILTERING_SET
                                    : lookup.flag & ~USE_MARK_FILTERING_SET);
    w.u16(count16(lookup.subtables.size()));
    const auto& first = extension[i] ? layout.stubs[i] : layout.targets[i];
    for (std::size_t at : first) {
      // Plain lookups passed this test in unreachable, but a great many headers and Extension
      // subtables can put a lookup's Extension subtable out of reach as well. Nothing is left to
      // promote then, so the write fails.
      if (at - layout.headers[i] > UINT16_MAX)
        throw Unfit{};
      w.u16(static_cast<std::uint16_t>(at - layout.headers[i]));
    }
    if (lookup.mark_filtering_set)
      w.u16(*lookup.mark_filtering_set);
  }
  // For plain lookups the inner list is empty and nothing is written.
  for (std::size_t i = 0; i < lookups.size(); ++i)
    for (std::size_t j = 0; j < layout.stubs[i].size(); ++j) {
      w.u16(1);
      w.u16(lookups[i].type);
      // Counted from the Extension subtable itself: one at 30 whose data lies at 70000 stores
      // 69970.
      const std::size_t offset = layout.targets[i][j] - layout.stubs[i][j];
      if (offset > UINT32_MAX)
        throw Unfit{};
      w.u32(static_cast<std::uint32_t>(offset));
    }
  // The same two passes as in lay_out: first the data of plain lookups, then that behind Extension
  // subtables.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < lookups.size(); ++i)
      if (extension[i] == (pass == 1))
        for (const Bytes& blob : blobs[i]) {
          w.bytes(blob);
          // The counterpart of even() in lay_out; without it, data after an odd-sized subtable
          // would start one byte before its computed position.
          w.pad_to(2);
        }
  return w.take();
}

// The lookup list goes last because it can outgrow 64 KB, while the offsets to all three lists are
// 16-bit and only their starts have to fit. Empty lists are written with a count of 0, not left
// out.
Bytes write_table(const SubstitutionTable& table) {
  const bool variations = table.minor_version >= 1;
  // Version and three list offsets take 10 bytes; the 32-bit variations offset makes it 14.
  const std::size_t header = variations ? 14 : 10;
  const Bytes scripts = write_scripts(table.scripts);
  const Bytes features = write_features(table.features);
  // With a 10-byte header and 25 bytes of scripts, the features start at 36 instead of 35. The
  // pad_to calls below insert the same byte.
  const std::size_t feature_at = even(header + scripts.size());
  const std::size_t lookup_at = even(feature_at + features.size());
  // This is the largest of the three offsets, so one test covers all the casts below.
  if (lookup_at > UINT16_MAX)
    throw Unfit{};
  Writer w;
  w.u16(1);
  // Any minor version above 1 is written as 1, the version whose header has this shape.
  w.u16(variations ? 1 : 0);
  w.u16(static_cast<std::uint16_t>(header));
  w.u16(static_cast<std::uint16_t>(feature_at));
  w.u16(static_cast<std::uint16_t>(lookup_at));
  if (variations)
    w.u32(0); // no feature variations: a table with them is never read
  w.bytes(scripts);
  w.pad_to(2);
  w.bytes(features);
  w.pad_to(2);
  w.bytes(write_lookup_list(table.lookups));
  return w.take();
}

} // namespace

// Unfit from any depth ends here and no partial table is returned. Other exceptions pass through
// to the caller.
std::optional<std::vector<std::uint8_t>> write_substitution_table(const SubstitutionTable& table) {
  try {
    return write_table(table);
  } catch (const Unfit&) {
    return std::nullopt;
  }
}

} // namespace sfnt::gsub
