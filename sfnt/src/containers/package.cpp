// Opening any container as the sfnt fonts it holds, and writing them back.

#include <algorithm>

#include "../file_io.h"
#include "codecs.h"

namespace sfnt {

using namespace detail;

namespace {

// Opens a bare font, a WOFF or WOFF2 file or a collection as a list of faces, and writes the faces
// back in the same kind of container. unwrap picks the path from the first four bytes, decodes if
// needed and passes plain sfnt data to add_faces, which makes a Font for each face together with
// an owner that keeps its bytes alive. State remembers the compression, the collection version and
// the WOFF extras, and to_bytes reads them to rebuild the container around the faces' current
// tables.
constexpr std::size_t MIN_BOUND = std::size_t{64} << 20;
constexpr std::size_t BOUND_RATIO = 40;

std::uint32_t signature(ByteView file) {
  // Input under four bytes yields 0, which matches no container signature, so it goes on to
  // check_font_signature like any other unknown data.
  return file.size() >= 4 ? load_u32(file, 0) : 0;
}

void check_container_signature(ByteView head_of_file) {
  const std::uint32_t tag = signature(head_of_file);
  if (tag != WOFF_SIGNATURE && tag != WOFF2_SIGNATURE && tag != COLLECTION_SIGNATURE)
    check_font_signature(head_of_file);
}

std::string container_name(Compression compression, bool collection) {
  switch (compression) {
  case Compression::woff:
    return "WOFF";
  case Compression::woff2:
    return collection ? "WOFF2 collection" : "WOFF2";
  case Compression::none:
    break;
  }
  return "collection";
}

} // namespace

ContainerError::ContainerError(Compression compression, bool collection, Kind kind,
                               const std::string& detail)
    : Error(container_name(compression, collection) + ": " + detail), m_compression(compression),
      m_collection(collection), m_kind(kind) {}

std::size_t decompressed_size_bound(std::size_t file_size) {
  // Dividing first avoids an overflow in the product; beyond that point the bound stays at
  // SIZE_MAX.
  const std::size_t scaled =
      file_size > SIZE_MAX / BOUND_RATIO ? SIZE_MAX : file_size * BOUND_RATIO;
  // The floor lets small files expand freely: 1 MiB would scale to 40 MiB and gets 64 MiB, while 2
  // MiB gets 80 MiB.
  return std::max(MIN_BOUND, scaled);
}

struct FontPackage::State {
  Compression compression = Compression::none;
  bool collection = false;
  std::uint16_t collection_version = 1;
  WoffExtras woff;
  std::string woff2_metadata;
  // Must hold at least one face, since to_bytes and save use front(). A bare font gives one and
  // parse_collection refuses a count of zero.
  std::vector<Font> faces;
};

FontPackage::FontPackage(std::unique_ptr<State> state) : m(std::move(state)) {}
// The moves and the destructor are defaulted here because State is complete only from this point,
// and unique_ptr needs the full type to delete it.
FontPackage::FontPackage(FontPackage&&) noexcept = default;
FontPackage& FontPackage::operator=(FontPackage&&) noexcept = default;
FontPackage::~FontPackage() = default;

void FontPackage::add_faces(std::shared_ptr<const void> owner, ByteView sfnt) {
  if (signature(sfnt) != COLLECTION_SIGNATURE) {
    m->faces.push_back(Font(std::make_unique<FontData>(std::move(owner), sfnt, 0)));
    return;
  }
  // The compression must already be set when this runs, so that a refusal names a WOFF2 collection
  // rather than a plain one.
  const CollectionHeader header = parse_collection(sfnt, m->compression);
  m->collection = true;
  m->collection_version = header.major_version;
  m->faces.reserve(header.face_offsets.size());
  // The owner is not moved here, unlike in the single-font case, because the faces that follow
  // need it too.
  for (const std::uint32_t offset : header.face_offsets)
    m->faces.push_back(Font(std::make_unique<FontData>(owner, sfnt, offset)));
}

FontPackage FontPackage::unwrap(ByteView file, std::shared_ptr<const void> owner) {
  FontPackage package(std::make_unique<State>());
  const std::uint32_t tag = signature(file);
  if (tag != WOFF_SIGNATURE && tag != WOFF2_SIGNATURE) {
    check_container_signature(file);
    package.add_faces(std::move(owner), file);
    return package;
  }
  package.m->compression = tag == WOFF_SIGNATURE ? Compression::woff : Compression::woff2;
  // Besides returning the font data, the decoder fills the package's extras, which to_bytes hands
  // back to the encoder.
  auto sfnt = std::make_shared<const Bytes>(tag == WOFF_SIGNATURE
                                                ? decode_woff(file, package.m->woff)
                                                : decode_woff2(file, package.m->woff2_metadata));
  // `file` may dangle once the owner lets go, so nothing below reads it; everything from here on
  // uses the decoded bytes.
  owner.reset(); // the file's bytes are no longer needed
  // WOFF holds one font only; a collection inside is damage.
  if (tag == WOFF_SIGNATURE && signature(*sfnt) == COLLECTION_SIGNATURE)
    throw ContainerError(Compression::woff, false, ContainerError::Kind::bad_header,
                         "a collection inside WOFF 1");
  // Taken before the pointer is moved into the call. Moving a shared_ptr leaves the vector where
  // it is, so the view stays valid.
  const ByteView view(*sfnt);
  package.add_faces(std::move(sfnt), view);
  return package;
}

FontPackage FontPackage::open(const std::filesystem::path& path) {
  auto block = std::make_shared<FileBlock>(read_font_file(path, &check_container_signature));
  // The view is made first because the next line gives the block away.
  const ByteView file = block->view();
  return unwrap(file, std::move(block));
}

FontPackage FontPackage::from_bytes(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const Bytes>(std::move(bytes));
  const ByteView file(*owned);
  return unwrap(file, std::move(owned));
}

FontPackage FontPackage::of(Font font) {
  // A default State means no compression and no collection, so the package is written as a bare
  // font.
  FontPackage package(std::make_unique<State>());
  package.m->faces.push_back(std::move(font));
  return package;
}

Compression FontPackage::compression() const {
  return m->compression;
}
bool FontPackage::is_collection() const {
  return m->collection;
}
std::size_t FontPackage::face_count() const {
  return m->faces.size();
}
Font& FontPackage::face(std::size_t index) {
  return m->faces.at(index);
}
const Font& FontPackage::face(std::size_t index) const {
  return m->faces.at(index);
}

// Faces that shared one CFF in the file keep sharing one where their glyphs
// stay the same: the CFF's names are those of the first face that shares
// it, as they were in the file, not each face's own.
void FontPackage::share_cff_names() const {
  std::vector<const FontData*> firsts;
  for (const Font& face : m->faces) {
    const auto cff = face.m->source_cff();
    if (!cff)
      continue;
    // Sharing is judged by place, not content: the same start and size in the source bytes. Equal
    // CFFs stored at two places count as separate.
    const auto first = std::find_if(firsts.begin(), firsts.end(), [&](const FontData* f) {
      return f->source_cff()->data() == cff->data() && f->source_cff()->size() == cff->size();
    });
    if (first == firsts.end())
      firsts.push_back(face.m.get());
    else
      face.m->share_cff_names_of(**first);
  }
}

std::vector<std::uint8_t> FontPackage::collection_bytes(std::size_t& shared) const {
  // Has to come before written_tables, since write_collection merges only tables whose bytes are
  // equal.
  share_cff_names();
  std::vector<FontData::WrittenTables> written;
  written.reserve(m->faces.size());
  for (const Font& face : m->faces)
    written.push_back(face.m->written_tables());
  return write_collection(m->collection_version, written, shared);
}

std::vector<std::uint8_t> FontPackage::to_bytes() const {
  std::size_t shared = 0;
  Bytes sfnt;
  if (m->collection) {
    sfnt = collection_bytes(shared);
  } else {
    sfnt = m->faces.front().to_bytes();
  }
  // WOFF 1 receives a single font here, because unwrap refuses a collection inside it.
  switch (m->compression) {
  case Compression::woff:
    return encode_woff(sfnt, m->woff);
  case Compression::woff2:
    return encode_woff2(sfnt, m->woff2_metadata);
  case Compression::none:
    break;
  }
  return sfnt;
}

void FontPackage::save(const std::filesystem::path& destination) const {
  // A bare font takes its own save path; anything else is first built whole in memory and then put
  // in place as one piece.
  if (!m->collection && m->compression == Compression::none) {
    m->faces.front().save(destination);
    return;
  }
  const Bytes bytes = to_bytes();
  const ByteView piece(bytes);
  replace_file(destination, std::span<const ByteView>(&piece, 1));
}

std::size_t FontPackage::shared_table_count() const {
  if (!m->collection)
    return 0;
  std::size_t shared = 0;
  // The number is known only after the collection has been laid out, so this builds all the bytes
  // and drops them, at the cost of a full write.
  collection_bytes(shared);
  return shared;
}

} // namespace sfnt
