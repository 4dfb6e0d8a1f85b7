#pragma once

// Big-endian byte cursors shared by every table parser and writer.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sfnt/error.h"

namespace sfnt::detail {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A bounds-checked read cursor over a byte view. Reads return std::nullopt
// and leave the cursor where it was when fewer bytes remain than asked for;
// the `need_*` variants throw Error with `what` in the message instead.
class Reader {
public:
  explicit Reader(ByteView data, std::string what = "font")
      : m_data(data), m_what(std::move(what)) {}

  std::size_t offset() const { return m_offset; }
  std::size_t size() const { return m_data.size(); }
  std::size_t remaining() const { return m_data.size() - m_offset; }
  ByteView data() const { return m_data; }
  const std::string& what() const { return m_what; }

  bool seek(std::size_t offset) {
    if (offset > m_data.size())
      return false;
    m_offset = offset;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > remaining())
      return false;
    m_offset += n;
    return true;
  }

  std::optional<std::uint8_t> u8() { return read<std::uint8_t, 1>(); }
  std::optional<std::uint16_t> u16() { return read<std::uint16_t, 2>(); }
  std::optional<std::uint32_t> u24() { return read<std::uint32_t, 3>(); }
  std::optional<std::uint32_t> u32() { return read<std::uint32_t, 4>(); }
  std::optional<std::int8_t> i8() {
    auto v = u8();
    return v ? std::optional<std::int8_t>(static_cast<std::int8_t>(*v)) : std::nullopt;
  }
  std::optional<std::int16_t> i16() {
    auto v = u16();
    return v ? std::optional<std::int16_t>(static_cast<std::int16_t>(*v)) : std::nullopt;
  }
  std::optional<std::int32_t> i32() {
    auto v = u32();
    return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
  }
  std::optional<ByteView> bytes(std::size_t n) {
    if (n > remaining())
      return std::nullopt;
    ByteView v = m_data.subspan(m_offset, n);
    m_offset += n;
    return v;
  }

  std::uint8_t need_u8() { return need(u8()); }
  std::uint16_t need_u16() { return need(u16()); }
  std::uint32_t need_u32() { return need(u32()); }
  std::int16_t need_i16() { return need(i16()); }
  std::int32_t need_i32() { return need(i32()); }
  ByteView need_bytes(std::size_t n) { return need(bytes(n)); }

  // A sub-view of [offset, offset + length) of the whole view, or nullopt
  // when it does not lie inside it (overflow-safe).
  std::optional<ByteView> sub(std::size_t offset, std::size_t length) const {
    if (offset > m_data.size() || length > m_data.size() - offset)
      return std::nullopt;
    return m_data.subspan(offset, length);
  }

  [[noreturn]] void fail() const { throw Error(m_what + " bozuk: veri beklenenden kısa"); }

private:
  template <typename T, std::size_t N> std::optional<T> read() {
    if (remaining() < N)
      return std::nullopt;
    T v = 0;
    for (std::size_t i = 0; i < N; ++i)
      v = static_cast<T>((v << 8) | m_data[m_offset + i]);
    m_offset += N;
    return v;
  }
  template <typename T> T need(std::optional<T> v) const {
    if (!v)
      fail();
    return *v;
  }

  ByteView m_data;
  std::size_t m_offset = 0;
  std::string m_what;
};

// One field of a table's fixed layout: its type and its offset, declared
// once and used both to read the field and to write it.
template <typename T> struct Field {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "16- and 32-bit fields only");
  std::size_t at;
  constexpr std::size_t end() const { return at + sizeof(T); }
};

// An append-only big-endian writer.
class Writer {
public:
  void u8(std::uint8_t v) { m_out.push_back(v); }
  void u16(std::uint16_t v) {
    m_out.push_back(static_cast<std::uint8_t>(v >> 8));
    m_out.push_back(static_cast<std::uint8_t>(v));
  }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void bytes(ByteView v) { m_out.insert(m_out.end(), v.begin(), v.end()); }
  void zeros(std::size_t n) { m_out.insert(m_out.end(), n, 0); }
  void pad_to(std::size_t alignment) {
    while (m_out.size() % alignment != 0)
      m_out.push_back(0);
  }
  // Overwrites a big-endian field already written.
  void patch_u16(std::size_t at, std::uint16_t v) {
    m_out.at(at) = static_cast<std::uint8_t>(v >> 8);
    m_out.at(at + 1) = static_cast<std::uint8_t>(v);
  }
  void patch_u32(std::size_t at, std::uint32_t v) {
    patch_u16(at, static_cast<std::uint16_t>(v >> 16));
    patch_u16(at + 2, static_cast<std::uint16_t>(v));
  }

  template <typename T> void patch(Field<T> field, T v) {
    if constexpr (sizeof(T) == 2) {
      patch_u16(field.at, static_cast<std::uint16_t>(v));
    } else {
      patch_u32(field.at, static_cast<std::uint32_t>(v));
    }
  }

  std::size_t size() const { return m_out.size(); }
  Bytes& data() { return m_out; }
  Bytes take() { return std::move(m_out); }

private:
  Bytes m_out;
};

// Reads big-endian values at a fixed offset of a view known to be long enough.
inline std::uint16_t load_u16(ByteView d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}
inline std::uint32_t load_u32(ByteView d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

// A field of a view known to be long enough.
template <typename T> T load(ByteView d, Field<T> field) {
  if constexpr (sizeof(T) == 2) {
    return static_cast<T>(load_u16(d, field.at));
  } else {
    return static_cast<T>(load_u32(d, field.at));
  }
}

} // namespace sfnt::detail
