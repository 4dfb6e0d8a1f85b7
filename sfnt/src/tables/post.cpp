#include "tables/post.h"

#include <unordered_map>

#include "glyph_names.h"

namespace sfnt::detail {

namespace {

struct StoredNames {
  std::vector<std::uint16_t> indices; // per glyph, as stored
  std::vector<ByteView> strings;      // the Pascal strings after them
};

std::optional<StoredNames> read_format_2(ByteView post) {
  Reader r(post);
  if (!r.seek(POST_HEADER_LENGTH)) return std::nullopt;
  const auto count = r.u16();
  if (!count) return std::nullopt;
  StoredNames stored;
  stored.indices.resize(*count);
  for (std::uint16_t& index : stored.indices) {
    const auto v = r.u16();
    if (!v) return std::nullopt;
    index = *v;
  }
  while (r.remaining() > 0) {
    const std::uint8_t length = *r.u8();
    const auto text = r.bytes(length);
    if (!text) return std::nullopt;
    stored.strings.push_back(*text);
  }
  return stored;
}

std::string to_string(ByteView text) { return std::string(text.begin(), text.end()); }

// Writes format 2 names: index of a standard Macintosh name, else of a string.
class NameWriter {
public:
  explicit NameWriter(std::vector<ByteView> strings) : m_strings(std::move(strings)) {}

  std::uint16_t index_of(const std::string& name) {
    if (auto mac = mac_standard_glyph_index(name)) return static_cast<std::uint16_t>(*mac);
    if (name.size() > 255) throw Error("Glif adı 255 bayttan uzun: " + name);
    const auto found = m_added.find(name);
    if (found != m_added.end()) return found->second;
    const std::size_t index = MAC_STANDARD_GLYPH_COUNT + m_strings.size() + m_new.size();
    if (index > UINT16_MAX) throw Error("post tablosu bozuk: glif adı sayısı çok büyük");
    m_new.push_back(name);
    m_added.emplace(name, static_cast<std::uint16_t>(index));
    return static_cast<std::uint16_t>(index);
  }

  void write_strings(Writer& w) const {
    for (ByteView s : m_strings) {
      w.u8(static_cast<std::uint8_t>(s.size()));
      w.bytes(s);
    }
    for (const std::string& s : m_new) {
      w.u8(static_cast<std::uint8_t>(s.size()));
      w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    }
  }

private:
  std::vector<ByteView> m_strings;
  std::vector<std::string> m_new;
  std::unordered_map<std::string, std::uint16_t> m_added;
};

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
  if (post.size() < 8) return 0;
  return static_cast<std::int32_t>(load_u32(post, 4)) / 65536.0;
}

std::optional<std::vector<std::string>> parse_post_names(ByteView post, std::uint16_t num_glyphs) {
  if (post.size() < POST_HEADER_LENGTH) return std::nullopt;
  const std::uint32_t format = load_u32(post, 0);
  std::vector<std::string> names;
  if (format == POST_FORMAT_1) {
    const std::size_t count = std::min<std::size_t>(num_glyphs, MAC_STANDARD_GLYPH_COUNT);
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(mac_standard_glyph_name(i));
    return names;
  }
  if (format == POST_FORMAT_2) {
    const auto stored = read_format_2(post);
    if (!stored) return std::nullopt;
    const std::size_t count = std::min<std::size_t>(num_glyphs, stored->indices.size());
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t index = stored->indices[i];
      if (index < MAC_STANDARD_GLYPH_COUNT) {
        names.emplace_back(mac_standard_glyph_name(index));
      } else if (index - MAC_STANDARD_GLYPH_COUNT < stored->strings.size()) {
        names.push_back(to_string(stored->strings[index - MAC_STANDARD_GLYPH_COUNT]));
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
    if (!count) return std::nullopt;
    const std::size_t n = std::min<std::size_t>(num_glyphs, *count);
    for (std::size_t i = 0; i < n; ++i) {
      const auto offset = r.i8();
      if (!offset) return std::nullopt;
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
  const std::uint32_t format = post.size() >= 4 ? load_u32(post, 0) : 0;
  if (format == POST_FORMAT_3) return Bytes(post.begin(), post.end());

  // The stored indices of the old glyphs survive where they can be read.
  std::vector<std::uint16_t> kept;
  std::vector<ByteView> strings;
  if (format == POST_FORMAT_1 && post.size() >= POST_HEADER_LENGTH) {
    const std::size_t count = std::min<std::size_t>(source_glyph_count, MAC_STANDARD_GLYPH_COUNT);
    for (std::size_t i = 0; i < count; ++i) kept.push_back(static_cast<std::uint16_t>(i));
  } else if (format == POST_FORMAT_2) {
    if (auto stored = read_format_2(post)) {
      bool readable = true;
      for (std::uint16_t index : stored->indices)
        readable = readable && (index < MAC_STANDARD_GLYPH_COUNT ||
                                index - MAC_STANDARD_GLYPH_COUNT < stored->strings.size());
      if (readable) {
        kept = std::move(stored->indices);
        if (kept.size() > source_glyph_count) kept.resize(source_glyph_count);
        strings = std::move(stored->strings);
      }
    }
  }

  NameWriter names(std::move(strings));
  Writer w;
  write_header(post, w);
  w.u16(static_cast<std::uint16_t>(glyph_order.size()));
  for (std::size_t i = 0; i < glyph_order.size(); ++i)
    w.u16(i < kept.size() ? kept[i] : names.index_of(glyph_order[i]));
  names.write_strings(w);
  return w.take();
}

} // namespace sfnt::detail
