// GSUB read into typed records: every structure is read through the bounded
// table reader, so that damaged or endlessly shared data ends in "none".

#include <algorithm>

#include "layout/common.h"
#include "sfnt/substitution_table.h"

namespace sfnt::gsub {

namespace {

using detail::ByteView;
using detail::Reader;
using detail::layout::ExtensionReader;
using detail::layout::LookupReader;
using detail::layout::read_class_def;
using detail::layout::read_coverage;
using detail::layout::TableReader;

// When this lookup flag bit is set, one more 16-bit value follows the subtable offsets in the
// lookup header. read_lookup tests the bit before reading it.
constexpr std::uint16_t USE_MARK_FILTERING_SET = 0x0010;

// All four bytes are kept, padding spaces included, so write_tag gives back the same tag.
std::string read_tag(Reader& r) {
  const ByteView tag = r.need_bytes(4);
  return std::string(reinterpret_cast<const char*>(tag.data()), tag.size());
}

// The count is passed by value and is usually read from the same reader in the call itself, so r
// already stands on the first value when the body runs. The charge, 2 bytes per value, comes
// before the vector is allocated, so that a count from the data has to pass the table's limit
// first.
std::vector<std::uint16_t> read_u16s(TableReader& table, Reader& r, std::size_t count) {
  table.charge(2 * count);
  std::vector<std::uint16_t> values(count);
  for (std::uint16_t& v : values)
    v = r.need_u16();
  return values;
}

// The position counts from the start of the whole table; callers add the script's own position to
// the stored offset first. The required feature is kept as a raw number, including 0xFFFF, with
// which the format says that there is none.
LangSys read_lang_sys(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  r.need_u16(); // lookupOrderOffset, reserved
  LangSys lang_sys;
  lang_sys.required_feature = r.need_u16();
  lang_sys.features = read_u16s(table, r, r.need_u16());
  return lang_sys;
}

// Offsets nest: a script's offset counts from the script list, but a language system's offset
// counts from its script table. Each table gets its own reader, so following an offset does not
// move the reader that walks the records.
std::vector<Script> read_scripts(TableReader& table, std::size_t list) {
  Reader r = table.at(list);
  const std::uint16_t count = r.need_u16();
  // A record is 6 bytes, a 4-byte tag and a 16-bit offset. The language records below have the
  // same shape and the same charge.
  table.charge(6 * std::size_t{count});
  std::vector<Script> scripts;
  for (std::uint16_t i = 0; i < count; ++i) {
    Script script;
    script.tag = read_tag(r);
    const std::size_t position = list + r.need_u16();
    Reader s = table.at(position);
    // A zero offset means that the script has no default language system, and the optional member
    // then stays empty.
    if (const std::uint16_t default_offset = s.need_u16())
      script.default_lang_sys = read_lang_sys(table, position + default_offset);
    const std::uint16_t languages = s.need_u16();
    table.charge(6 * std::size_t{languages});
    for (std::uint16_t j = 0; j < languages; ++j) {
      LanguageRecord language;
      language.tag = read_tag(s);
      language.lang_sys = read_lang_sys(table, position + s.need_u16());
      script.languages.push_back(std::move(language));
    }
    scripts.push_back(std::move(script));
  }
  return scripts;
}

// The length of a FeatureParams table of the kinds the format defines.
std::size_t feature_params_length(TableReader& table, const std::string& tag,
                                  std::size_t position) {
  // These bytes hold no length of their own, so the tag has to tell it.
  if (tag == "size")
    return 10;
  if (tag.starts_with("ss"))
    return 4;
  // The character count stands at byte 12 and each character takes 3 bytes after the 14 fixed
  // ones: a count of 2 gives 14 + 3 * 2 = 20 bytes.
  if (tag.starts_with("cv"))
    return 14 + 3 * std::size_t{table.at(position, 12).need_u16()};
  // A tag of no known kind leaves the length unknown, so the whole read ends here rather than
  // dropping the parameters.
  table.damaged("bilinmeyen özellik parametreleri");
}

// The order of the features is kept because language systems refer to them by index.
std::vector<Feature> read_features(TableReader& table, std::size_t list) {
  Reader r = table.at(list);
  const std::uint16_t count = r.need_u16();
  table.charge(6 * std::size_t{count});
  std::vector<Feature> features;
  for (std::uint16_t i = 0; i < count; ++i) {
    Feature feature;
    feature.tag = read_tag(r);
    const std::size_t position = list + r.need_u16();
    Reader f = table.at(position);
    // The parameters' offset counts from the feature table, not from the list. With a zero offset
    // params stays empty, which write_features turns back into a null offset.
    if (const std::uint16_t params = f.need_u16()) {
      const std::size_t length = feature_params_length(table, feature.tag, position + params);
      // The parameters are copied as raw bytes and not interpreted. Fewer than length bytes left
      // in the table counts as damage.
      const auto bytes = table.at(position + params).bytes(length);
      if (!bytes)
        table.damaged("özellik parametreleri");
      feature.params.assign(bytes->begin(), bytes->end());
    }
    feature.lookups = read_u16s(table, f, f.need_u16());
    features.push_back(std::move(feature));
  }
  return features;
}

// Both formats end in the same glyph-to-glyph map; which one was read is not kept, and
// write_single chooses again from the values.
SingleSubst read_single(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  const std::uint16_t format = r.need_u16();
  const GlyphList covered = read_coverage(table, position + r.need_u16());
  SingleSubst single;
  if (format == 1) {
    const std::uint16_t delta = r.need_u16();
    // The sum is cut to 16 bits, so a delta can also lead downwards: glyph 10 with delta 65534
    // gives 65544, which becomes glyph 8.
    for (GlyphId g : covered)
      single.mapping.emplace(g, static_cast<GlyphId>(g + delta));
    return single;
  }
  if (format != 2)
    table.damaged("tekli yerine koyma biçimi");
  const std::vector<std::uint16_t> substitutes = read_u16s(table, r, r.need_u16());
  // The substitute at index i belongs to the covered glyph at index i. A longer array is accepted
  // and its tail ignored; a shorter one would leave covered glyphs without a partner.
  if (substitutes.size() < covered.size())
    table.damaged("tekli yerine koyma sayısı");
  for (std::size_t i = 0; i < covered.size(); ++i)
    single.mapping.emplace(covered[i], substitutes[i]);
  return single;
}

// Multiple and alternate substitution share their layout.
SequenceSubst read_sequences(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  if (r.need_u16() != 1)
    table.damaged("dizi yerine koyma biçimi");
  const GlyphList covered = read_coverage(table, position + r.need_u16());
  const std::vector<std::uint16_t> offsets = read_u16s(table, r, r.need_u16());
  // Offsets pair with covered glyphs by index, so there must be at least as many offsets. Surplus
  // ones are never followed.
  if (offsets.size() < covered.size())
    table.damaged("dizi sayısı");
  SequenceSubst subst;
  for (std::size_t i = 0; i < covered.size(); ++i) {
    Reader s = table.at(position, offsets[i]);
    // A count of zero is accepted and stored as an empty sequence for that glyph.
    subst.sequences.emplace(covered[i], read_u16s(table, s, s.need_u16()));
  }
  return subst;
}

// Three levels are walked: the subtable holds one set offset for each covered glyph, a set holds
// ligature offsets, and those count from the set, not from the subtable.
LigatureSubst read_ligatures(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  if (r.need_u16() != 1)
    table.damaged("bitişik harf biçimi");
  const GlyphList covered = read_coverage(table, position + r.need_u16());
  const std::vector<std::uint16_t> offsets = read_u16s(table, r, r.need_u16());
  if (offsets.size() < covered.size())
    table.damaged("bitişik harf kümesi sayısı");
  LigatureSubst subst;
  for (std::size_t i = 0; i < covered.size(); ++i) {
    const std::size_t set = position + offsets[i];
    Reader s = table.at(set);
    // Indexing creates the entry even if the set turns out to hold no ligatures, so the glyph
    // stays in the coverage when the table is written again. Ligatures are appended in stored
    // order, which is their order of preference.
    std::vector<Ligature>& ligatures = subst.ligatures[covered[i]];
    for (const std::uint16_t offset : read_u16s(table, s, s.need_u16())) {
      Reader l = table.at(set, offset);
      Ligature ligature;
      ligature.glyph = l.need_u16();
      const std::uint16_t components = l.need_u16();
      // The count includes the first glyph, which is the covered one and is not stored again: a
      // count of 3 is followed by 2 glyphs. Zero has to be refused before the subtraction below,
      // where 0 - 1u would wrap to a huge length.
      if (components == 0)
        table.damaged("bitişik harf bileşenleri");
      ligature.components = read_u16s(table, l, components - 1u);
      ligatures.push_back(std::move(ligature));
    }
  }
  return subst;
}

// The count comes as an argument because its place differs: directly before the records in chained
// contexts, ahead of the input in plain ones. The reader must stand on the first record.
std::vector<LookupRecord> read_records(TableReader& table, Reader& r, std::size_t count) {
  table.charge(4 * count);
  std::vector<LookupRecord> records(count);
  for (LookupRecord& record : records) {
    record.sequence_index = r.need_u16();
    record.lookup_index = r.need_u16();
  }
  return records;
}

// The offsets count from base, the start of the subtable. The whole offset array is taken from r
// before any coverage is read, so r ends just behind it and the next array can be read by a
// further call.
std::vector<GlyphList> read_coverages(TableReader& table, Reader& r, std::size_t base) {
  std::vector<GlyphList> coverages;
  for (const std::uint16_t offset : read_u16s(table, r, r.need_u16()))
    coverages.push_back(read_coverage(table, base + offset));
  return coverages;
}

// Serves formats 1 and 2 alike: the values are glyphs in the first and classes in the second, and
// are not told apart here. The input leaves out its first position, which the coverage or the
// class of the set already fixes.
ContextRule read_rule(TableReader& table, std::size_t position, bool chained) {
  Reader r = table.at(position);
  ContextRule rule;
  if (chained) {
    rule.backtrack = read_u16s(table, r, r.need_u16());
    const std::uint16_t input = r.need_u16();
    if (input == 0)
      table.damaged("bağlam girdisi");
    rule.input = read_u16s(table, r, input - 1u);
    rule.lookahead = read_u16s(table, r, r.need_u16());
    rule.records = read_records(table, r, r.need_u16());
    return rule;
  }
  // Plain rules store both counts before either array, unlike chained ones. With counts 3 and 1,
  // the 4 bytes of counts are followed by 2 input values and one 4-byte record, 12 bytes in all.
  const std::uint16_t input = r.need_u16();
  const std::uint16_t records = r.need_u16();
  if (input == 0)
    table.damaged("bağlam girdisi");
  rule.input = read_u16s(table, r, input - 1u);
  rule.records = read_records(table, r, records);
  return rule;
}

// A set's index carries meaning, a coverage index in format 1 and a class in format 2, so a null
// offset must still add an empty set to keep later sets in place.
std::vector<std::vector<ContextRule>> read_rule_sets(TableReader& table, Reader& r,
                                                     std::size_t position, bool chained) {
  std::vector<std::vector<ContextRule>> sets;
  for (const std::uint16_t offset : read_u16s(table, r, r.need_u16())) {
    std::vector<ContextRule>& rules = sets.emplace_back();
    if (offset == 0)
      continue;
    const std::size_t set = position + offset;
    Reader s = table.at(set);
    for (const std::uint16_t rule : read_u16s(table, s, s.need_u16()))
      rules.push_back(read_rule(table, set + rule, chained));
  }
  return sets;
}

// Ranges are spread out into one map entry for each glyph. A zero offset gives an empty map, in
// which every glyph counts as class 0.
ClassDefinition read_classes(TableReader& table, std::size_t position, std::uint16_t offset) {
  ClassDefinition classes;
  if (offset == 0)
    return classes;
  const detail::layout::ClassDef definition = read_class_def(table, position + offset);
  for (const auto& range : definition.ranges()) {
    // One short range can expand to as many as 65536 entries, so the expansion itself is charged
    // before it is made: glyphs 10 to 12 cost 3.
    table.charge(std::size_t{range.last} - range.first + 1);
    // The counter is wider than a glyph id: a 16-bit one would wrap from 65535 to 0 and the loop
    // would not end for a range that reaches the last glyph.
    for (std::uint32_t g = range.first; g <= range.last; ++g)
      classes.emplace(static_cast<GlyphId>(g), range.glyph_class);
  }
  return classes;
}

// The fields are taken from r strictly in file order, so the reads cannot be rearranged. Offsets
// of coverages, classes and rule sets all count from position.
ContextSubst read_context(TableReader& table, std::size_t position, bool chained) {
  Reader r = table.at(position);
  ContextSubst subst;
  subst.format = r.need_u16();
  if (subst.format == 1) {
    subst.coverage = read_coverage(table, position + r.need_u16());
    subst.rules = read_rule_sets(table, r, position, chained);
    if (subst.rules.size() < subst.coverage.size())
      table.damaged("bağlam kümesi sayısı");
    // Sets beyond the coverage can never be selected and are dropped: 5 sets for 3 covered glyphs
    // leave 3. Afterwards the rules and the coverage have equal length.
    subst.rules.resize(subst.coverage.size());
  } else if (subst.format == 2) {
    subst.coverage = read_coverage(table, position + r.need_u16());
    if (chained)
      subst.backtrack_classes = read_classes(table, position, r.need_u16());
    subst.input_classes = read_classes(table, position, r.need_u16());
    if (chained)
      subst.lookahead_classes = read_classes(table, position, r.need_u16());
    // Here the sets are indexed by input class, so their number is not compared with the coverage.
    subst.rules = read_rule_sets(table, r, position, chained);
  } else if (subst.format == 3) {
    // Chained format 3 puts each count directly before its array, while the plain form puts the
    // glyph and record counts together in front.
    if (chained) {
      subst.backtrack = read_coverages(table, r, position);
      subst.input = read_coverages(table, r, position);
      subst.lookahead = read_coverages(table, r, position);
      subst.records = read_records(table, r, r.need_u16());
    } else {
      const std::uint16_t glyphs = r.need_u16();
      const std::uint16_t records = r.need_u16();
      for (const std::uint16_t offset : read_u16s(table, r, glyphs))
        subst.input.push_back(read_coverage(table, position + offset));
      subst.records = read_records(table, r, records);
    }
    if (subst.input.empty())
      table.damaged("bağlam girdisi");
  } else {
    table.damaged("bağlam biçimi");
  }
  return subst;
}

// There must be exactly one substitute for each covered glyph; unlike in read_single, surplus ones
// are refused too.
ReverseChainSubst read_reverse_chain(TableReader& table, std::size_t position) {
  Reader r = table.at(position);
  if (r.need_u16() != 1)
    table.damaged("ters zincir biçimi");
  ReverseChainSubst subst;
  subst.coverage = read_coverage(table, position + r.need_u16());
  subst.backtrack = read_coverages(table, r, position);
  subst.lookahead = read_coverages(table, r, position);
  subst.substitutes = read_u16s(table, r, r.need_u16());
  if (subst.substitutes.size() != subst.coverage.size())
    table.damaged("ters zincir sayısı");
  return subst;
}

// Expects the type with any Extension already resolved by read_lookup. EXTENSION itself is not
// accepted and falls to the default like an unknown number.
Subtable read_subtable(TableReader& table, std::uint16_t type, std::size_t position) {
  switch (type) {
  case SINGLE:
    return read_single(table, position);
  case MULTIPLE:
  case ALTERNATE:
    return read_sequences(table, position);
  case LIGATURE:
    return read_ligatures(table, position);
  case CONTEXT:
  case CHAINED_CONTEXT:
    return read_context(table, position, type == CHAINED_CONTEXT);
  case REVERSE_CHAINED:
    return read_reverse_chain(table, position);
  default:
    table.damaged("arama türü");
  }
}

// Works in two rounds: first every subtable position is found, through its Extension subtable if
// there is one, and only then are the subtables read, because the first Extension subtable decides
// the type for all of them.
Lookup read_lookup(TableReader& table, std::size_t position) {
  LookupReader reader(table, position);
  Lookup lookup;
  lookup.type = reader.type();
  lookup.extension = lookup.type == EXTENSION;
  lookup.flag = table.at(position, 2).need_u16();
  const std::uint16_t count = reader.subtable_count(table);
  std::vector<std::size_t> targets;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t target = reader.next_subtable().target;
    if (lookup.extension) {
      ExtensionReader extension(table, target);
      if (extension.type() == EXTENSION)
        table.damaged("uzantı içinde uzantı");
      // The first subtable sets the real type and the later ones must agree: ligature followed by
      // ligature is accepted, ligature followed by single is damage.
      if (i == 0)
        lookup.type = extension.type();
      if (extension.type() != lookup.type)
        table.damaged("uzantı türleri");
      target = extension.target(table).target;
    }
    targets.push_back(target);
  }
  if (lookup.type == EXTENSION)
    lookup.type = SINGLE; // an Extension lookup without subtables
  // The value stands behind the 6 fixed bytes and the offsets; with 3 subtables that is byte 6 + 2
  // * 3 = 12 of the lookup.
  if (lookup.flag & USE_MARK_FILTERING_SET)
    lookup.mark_filtering_set = table.at(position, 6 + 2 * std::size_t{count}).need_u16();
  for (const std::size_t target : targets)
    lookup.subtables.push_back(read_subtable(table, lookup.type, target));
  return lookup;
}

SubstitutionTable read_table(ByteView gsub) {
  TableReader table(gsub, "GSUB tablosu");
  Reader header = table.at(0);
  if (header.need_u16() != 1)
    table.damaged("sürüm");
  SubstitutionTable result;
  result.minor_version = header.need_u16();
  const std::uint16_t script_list = header.need_u16();
  const std::uint16_t feature_list = header.need_u16();
  const std::uint16_t lookup_list = header.need_u16();
  // The extra 32-bit offset exists only from minor version 1 on, so the test order matters: a 1.0
  // header is 10 bytes long and must not be read further. A table with feature variations is
  // refused whole, since the records have no place for them.
  if (result.minor_version >= 1 && header.need_u32() != 0)
    table.damaged("özellik değişkenleri");
  if (script_list)
    result.scripts = read_scripts(table, script_list);
  if (feature_list)
    result.features = read_features(table, feature_list);
  if (lookup_list) {
    Reader r = table.at(lookup_list);
    // Lookups are appended in list order, since features and context records name them by index.
    for (const std::uint16_t offset : read_u16s(table, r, r.need_u16()))
      result.lookups.push_back(read_lookup(table, std::size_t{lookup_list} + offset));
  }
  return result;
}

} // namespace

// The result is whole or absent: damage found anywhere discards what was read before it. Only
// Error becomes "none"; an exception of another kind, such as std::bad_alloc, goes on to the
// caller.
std::optional<SubstitutionTable> read_substitution_table(std::span<const std::uint8_t> gsub) {
  try {
    return read_table(gsub);
  } catch (const Error&) {
    return std::nullopt;
  }
}

} // namespace sfnt::gsub
