#pragma once

// The containers a font comes in: WOFF, WOFF2 and collections (.ttc/.otc).
// Each is a decoding step before, and an encoding step after, the same
// sfnt::Font: the faces are plain fonts while they are worked on.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sfnt/error.h"
#include "sfnt/font.h"

namespace sfnt {

// The wrapping around the sfnt data.
enum class Compression { none, woff, woff2 };

// Why a container was refused. The message (what()) is technical, for logs
// and tests; callers word the reason for the user from the kind.
class ContainerError : public Error {
public:
  enum class Kind {
    truncated,     // shorter than its header or directory says
    bad_header,    // a signature, version, count or reserved field that is wrong
    outside,       // a table or block lies outside the file
    overlap,       // tables, directories or blocks overlap
    bad_length,    // a table decompresses to another length than stated
    bad_checksum,  // a table's checksum is not the one stated
    too_large,     // it would decompress past the bound
    decompression, // the compressed data cannot be read
    compression,   // the font could not be compressed again
    unavailable,   // the format cannot be read by this build
  };
  ContainerError(Compression compression, bool collection, Kind kind, const std::string& detail);

  Compression compression() const { return m_compression; }
  bool collection() const { return m_collection; }
  Kind kind() const { return m_kind; }

private:
  Compression m_compression;
  bool m_collection;
  Kind m_kind;
};

// How large the sfnt data inside a file may be: 64 MB, or 40 times the file
// when that is more. A larger claim is refused before anything is unpacked.
std::size_t decompressed_size_bound(std::size_t file_size);

// A font file as opened: one font, or a collection's faces, unwrapped from
// WOFF or WOFF2 when it came so. Written back, it is the same kind of file:
// WOFF keeps its metadata and private blocks, WOFF2 its metadata, a
// collection writes the tables that stay equal across its faces once and
// drops its signature. Faces that shared one CFF in the file give it the
// names of the first of them, as the file did, so that it stays one table
// where their glyphs stay the same (a face written alone afterwards keeps
// those CFF names).
class FontPackage {
public:
  // Opens any sfnt font, WOFF, WOFF2 or collection. Throws ContainerError
  // for a damaged container, Error for a damaged font inside or a file that
  // is none of these.
  static FontPackage open(const std::filesystem::path& path);
  static FontPackage from_bytes(std::vector<std::uint8_t> bytes);
  // A plain font opened already, written back as it is written alone.
  static FontPackage of(Font font);

  FontPackage(FontPackage&&) noexcept;
  FontPackage& operator=(FontPackage&&) noexcept;
  ~FontPackage();

  Compression compression() const;
  bool is_collection() const;
  std::size_t face_count() const;
  Font& face(std::size_t index);
  const Font& face(std::size_t index) const;

  // The faces in the container they came in. Throws ContainerError when
  // the data cannot be compressed again, Error as Font::to_bytes does.
  std::vector<std::uint8_t> to_bytes() const;
  // As Font::save: a temporary file renamed over `destination`.
  void save(const std::filesystem::path& destination) const;

  // How many tables a collection written now holds once for several faces.
  std::size_t shared_table_count() const;

  struct State;

private:
  explicit FontPackage(std::unique_ptr<State> state);
  // The faces of the sfnt data (a font or a collection) `owner` keeps.
  void add_faces(std::shared_ptr<const void> owner, std::span<const std::uint8_t> sfnt);
  static FontPackage unwrap(std::span<const std::uint8_t> file, std::shared_ptr<const void> owner);
  void share_cff_names() const;
  // The faces as one collection, and how many of its tables they share.
  std::vector<std::uint8_t> collection_bytes(std::size_t& shared) const;
  std::unique_ptr<State> m;
};

} // namespace sfnt
