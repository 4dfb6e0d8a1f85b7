/*
 * Reads glyph names from the post table and rewrites it as format 2 when glyphs are added.
 * read_format_2 splits a stored table into indices and a string pool, which parse_post_names turns
 * into names and extend_post carries over unchanged. For the glyphs not covered by kept indices,
 * NameWriter hands out indices and collects new strings, which must be written after the index
 * array and the old pool because string indices count in that order.
 */
#include "tables/post.h"

#include <algorithm>
#include <unordered_map>

#include "glyph_names.h"

namespace sfnt::detail {

namespace {

struct StoredNames {
  std::vector<std::uint16_t> indices; // per glyph, as stored
  ByteView pool;                      // the Pascal strings after them
  std::vector<std::uint32_t> starts;  // where each string begins in the pool
};

// None when the index array or a string runs past the table. The indices themselves are not
// checked against the strings, so both callers do that.
std::optional<StoredNames> read_format_2(ByteView post) {
  Reader r(post);
  if (!r.seek(POST_HEADER_LENGTH))
    return std::nullopt;
  const auto count = r.u16();
  if (!count)
    return std::nullopt;
  StoredNames stored;
  const auto indices = r.bytes(std::size_t{*count} * 2);
  if (!indices)
    return std::nullopt;
  stored.indices.resize(*count);
  for (std::size_t i = 0; i < *count; ++i)
    stored.indices[i] = load_u16(*indices, 2 * i);
  stored.pool = post.subspan(r.offset());
  // Each string is a length byte and its characters, so finding the n-th means walking them all. A
  // pool of 3 a b c 1 x gives starts 0 and 4.
  for (std::size_t at = 0; at < stored.pool.size(); at += std::size_t{stored.pool[at]} + 1) {
    // The remaining size includes the length byte, so a length equal to it is already one too
    // many.
    if (stored.pool[at] >= stored.pool.size() - at)
      return std::nullopt; // cut short
    stored.starts.push_back(static_cast<std::uint32_t>(at));
  }
  return stored;
}

std::string to_string(ByteView text) {
  return std::string(text.begin(), text.end());
}

// Writes format 2 names: index of a standard Macintosh name, else of a
// string added after the stored ones, which are kept as they are.
class NameWriter {
public:
  NameWriter(ByteView pool, std::size_t stored) : m_pool(pool), m_stored(stored) {}

  // Repeated new names share one index, but the stored strings are not searched, so a name equal
  // to one of them is added again.
  std::uint16_t index_of(const std::string& name) {
    if (auto mac = mac_standard_glyph_index(name))
      return static_cast<std::uint16_t>(*mac);
    if (name.size() > 255)
      throw Error("Glif adı 255 bayttan uzun: " + name);
    const auto found = m_added.find(name);
    if (found != m_added.end())
      return found->second;
    // String indices start after the standard names: with 10 stored strings, the first new name
    // gets MAC_STANDARD_GLYPH_COUNT + 10.
    const std::size_t index = MAC_STANDARD_GLYPH_COUNT + m_stored + m_new.size();
    if (index > UINT16_MAX)
      throw Error("post tablosunda glif adı sayısı 65535'i aşıyor");
    m_new.push_back(name);
    m_added.emplace(name, static_cast<std::uint16_t>(index));
    return static_cast<std::uint16_t>(index);
  }

  void write_strings(Writer& w) const {
    w.bytes(m_pool);
    for (const std::string& s : m_new) {
      w.u8(static_cast<std::uint8_t>(s.size()));
      w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    }
  }

private:
  // A view into the caller's table, which must outlive the writer.
  ByteView m_pool;
  std::size_t m_stored;
  std::vector<std::string> m_new;
  std::unordered_map<std::string, std::uint16_t> m_added;
};

// Keeps the other header fields, such as the italic angle, and changes just the format. A table
// too short for a header gets zeros instead.
void write_header(ByteView post, Writer& w) {
  if (post.size() >= POST_HEADER_LENGTH) {
    w.bytes(post.first(POST_HEADER_LENGTH));
  } else {
    w.zeros(POST_HEADER_LENGTH);
  }
  w.patch_u32(0, POST_FORMAT_2);
}

} // namespace

double post_italic_angle(ByteView post) {
  if (post.size() < 8)
    return 0;
  // A signed 16.16 fixed-point number: 0xFFF40000 is -12 degrees.
  return static_cast<std::int32_t>(load_u32(post, 4)) / 65536.0;
}

// The list may be shorter than num_glyphs when the table names fewer glyphs. One bad index gives
// none rather than a partial list; room only reserves capacity for names the caller will add.
std::optional<std::vector<std::string>> parse_post_names(ByteView post, std::uint16_t num_glyphs,
                                                         std::size_t room) {
  if (post.size() < POST_HEADER_LENGTH)
    return std::nullopt;
  const std::uint32_t format = load_u32(post, 0);
  std::vector<std::string> names;
  names.reserve(std::size_t{num_glyphs} + room);
  if (format == POST_FORMAT_1) {
    const std::size_t count = std::min<std::size_t>(num_glyphs, MAC_STANDARD_GLYPH_COUNT);
    for (std::size_t i = 0; i < count; ++i)
      names.emplace_back(mac_standard_glyph_name(i));
    return names;
  }
  if (format == POST_FORMAT_2) {
    const auto stored = read_format_2(post);
    if (!stored)
      return std::nullopt;
    const std::size_t count = std::min<std::size_t>(num_glyphs, stored->indices.size());
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t index = stored->indices[i];
      if (index < MAC_STANDARD_GLYPH_COUNT) {
        names.emplace_back(mac_standard_glyph_name(index));
      } else if (index - MAC_STANDARD_GLYPH_COUNT < stored->starts.size()) {
        // The start points at the length byte, so the text begins one further on.
        const std::size_t at = stored->starts[index - MAC_STANDARD_GLYPH_COUNT];
        names.push_back(to_string(stored->pool.subspan(at + 1, stored->pool[at])));
      } else {
        return std::nullopt;
      }
    }
    return names;
  }
  if (format == POST_FORMAT_2_5) {
    Reader r(post);
    r.seek(POST_HEADER_LENGTH);
    const auto count = r.u16();
    if (!count)
      return std::nullopt;
    const std::size_t n = std::min<std::size_t>(num_glyphs, *count);
    for (std::size_t i = 0; i < n; ++i) {
      const auto offset = r.i8();
      if (!offset)
        return std::nullopt;
      // Format 2.5 stores the distance from the glyph ID to the standard name's index: glyph 40
      // with offset -3 has name 37.
      const std::int64_t index = static_cast<std::int64_t>(i) + *offset;
      if (index < 0 || index >= static_cast<std::int64_t>(MAC_STANDARD_GLYPH_COUNT))
        return std::nullopt;
      names.emplace_back(mac_standard_glyph_name(static_cast<std::size_t>(index)));
    }
    return names;
  }
  return std::nullopt;
}

Bytes extend_post(ByteView post, std::uint16_t source_glyph_count,
                  const std::vector<std::string>& glyph_order) {
  // A table without a full format field counts as format 0, which keeps nothing and names every
  // glyph from glyph_order.
  const std::uint32_t format = post.size() >= 4 ? load_u32(post, 0) : 0;
  // Format 3 carries no names, so there is nothing to extend.
  if (format == POST_FORMAT_3)
    return Bytes(post.begin(), post.end());

  // The stored indices of the old glyphs survive where they can be read.
  std::vector<std::uint16_t> kept;
  ByteView pool;
  std::size_t stored_strings = 0;
  if (format == POST_FORMAT_1 && post.size() >= POST_HEADER_LENGTH) {
    const std::size_t count = std::min<std::size_t>(source_glyph_count, MAC_STANDARD_GLYPH_COUNT);
    for (std::size_t i = 0; i < count; ++i)
      kept.push_back(static_cast<std::uint16_t>(i));
  } else if (format == POST_FORMAT_2) {
    if (auto stored = read_format_2(post)) {
      // All or nothing: a single index without a string discards the stored names, and glyph_order
      // supplies them all.
      const bool readable =
          std::all_of(stored->indices.begin(), stored->indices.end(), [&](std::uint16_t index) {
            return index < MAC_STANDARD_GLYPH_COUNT ||
                   index - MAC_STANDARD_GLYPH_COUNT < stored->starts.size();
          });
      if (readable) {
        kept = std::move(stored->indices);
        // Surplus entries would otherwise be taken as the names of the added glyphs.
        if (kept.size() > source_glyph_count)
          kept.resize(source_glyph_count);
        pool = stored->pool;
        stored_strings = stored->starts.size();
      }
    }
  }

  NameWriter names(pool, stored_strings);
  Writer w;
  // A guess of 16 bytes per new name, not a limit.
  w.data().reserve(POST_HEADER_LENGTH + 2 + 2 * glyph_order.size() + pool.size() +
                   16 * (glyph_order.size() - std::min(kept.size(), glyph_order.size())));
  write_header(post, w);
  w.u16(static_cast<std::uint16_t>(glyph_order.size()));
  // The index array, stored straight into place: it has an entry per glyph.
  const std::size_t indices_at = w.size();
  w.zeros(2 * glyph_order.size());
  // This raw pointer holds only while the buffer does not grow. index_of leaves the writer alone,
  // and the strings are written after the loop.
  std::uint8_t* index = w.data().data() + indices_at;
  for (std::size_t i = 0; i < glyph_order.size(); ++i, index += 2) {
    const std::uint16_t v = i < kept.size() ? kept[i] : names.index_of(glyph_order[i]);
    index[0] = static_cast<std::uint8_t>(v >> 8);
    index[1] = static_cast<std::uint8_t>(v);
  }
  names.write_strings(w);
  return w.take();
}

} // namespace sfnt::detail
