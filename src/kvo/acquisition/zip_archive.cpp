/*
 * Wraps libzip for reading. ZipArchive owns the archive handle and hands out directory records and
 * entry streams, and each ZipEntryStream owns one open entry handle. Both types null their source
 * on move, so only one object closes each handle. Every libzip failure becomes ArchiveDamaged,
 * carrying the archive path and, when known, the entry name.
 */
#include "kvo/acquisition/zip_archive.h"

#include <zip.h>

#include <utility>

#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

// zip_open gives only an error code and no handle to ask, so the message is built from that code
// in a temporary zip_error_t.
std::string libzipMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string composeWhat(const std::filesystem::path& archive, const std::string& entry,
                        const std::string& problem) {
    std::string what = archive.string() + ": ";
    // An empty entry gives "<archive>: <problem>", as in the open failure.
    if (!entry.empty())
        what += entry + ": ";
    return what + problem;
}

// Unix file type bits of the external attributes (high 16 bits) of an entry made on Unix.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegular = 0100000;
constexpr std::uint32_t kUnixDirectory = 0040000;

}  // namespace

ArchiveDamaged::ArchiveDamaged(const std::filesystem::path& archive, const std::string& entry,
                               const std::string& problem)
    : std::runtime_error(composeWhat(archive, entry, problem)), entry_(entry), problem_(problem) {}

ZipArchive ZipArchive::open(const std::filesystem::path& file) {
    int code = 0;
    zip_t* handle = zip_open(xbase::utf8Of(file).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (handle == nullptr)
        throw ArchiveDamaged(file, "", "cannot open as a ZIP archive: " + libzipMessage(code));
    return ZipArchive(file, handle);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : file_(std::move(other.file_)), handle_(std::exchange(other.handle_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr)
            zip_discard(handle_);
        file_ = std::move(other.file_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

ZipArchive::~ZipArchive() {
    // Read-only: nothing to write back, so discarding cannot lose anything.
    if (handle_ != nullptr)
        zip_discard(handle_);
}

std::uint64_t ZipArchive::entryCount() const {
    const zip_int64_t n = zip_get_num_entries(handle_, 0);
    // A negative count from libzip is reported as no entries.
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

ZipEntryInfo ZipArchive::entry(std::uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // A record without a name counts as damaged too.
    if (zip_stat_index(handle_, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
        throw ArchiveDamaged(
            file_, "entry " + std::to_string(index),
            std::string("cannot read its directory record: ") + zip_strerror(handle_));
    ZipEntryInfo info;
    info.name = st.name;
    if ((st.valid & ZIP_STAT_SIZE) != 0)
        info.size = st.size;
    info.encrypted =
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Entries made on other systems, and those whose attributes cannot be read, keep the default
    // true.
    if (zip_file_get_external_attributes(handle_, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // The file type sits in the high 16 bits: 0xA1FF0000 gives 0120000, a symbolic link, so
        // the flag becomes false. Type 0 means no type was recorded, and such an entry counts as
        // plain.
        const std::uint32_t type = (attributes >> 16) & kUnixTypeMask;
        info.plainFileOrFolder = type == 0 || type == kUnixRegular || type == kUnixDirectory;
    }
    return info;
}

ZipEntryStream ZipArchive::openEntry(std::uint64_t index, const std::string& password) const {
    // The name is looked up first so that the error below can name the entry; a bad index already
    // throws here.
    const std::string name = entry(index).name;
    zip_file_t* handle = zip_fopen_index_encrypted(handle_, index, 0, password.c_str());
    if (handle == nullptr)
        throw ArchiveDamaged(file_, name, zip_strerror(handle_));
    return ZipEntryStream(file_, name, handle);
}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& other) noexcept
    : archive_(std::move(other.archive_)),
      name_(std::move(other.name_)),
      handle_(std::exchange(other.handle_, nullptr)) {}

ZipEntryStream::~ZipEntryStream() {
    if (handle_ != nullptr)
        zip_fclose(handle_);
}

std::size_t ZipEntryStream::read(void* buffer, std::size_t n) {
    const zip_int64_t got = zip_fread(handle_, buffer, n);
    if (got < 0)
        throw ArchiveDamaged(archive_, name_, zip_file_strerror(handle_));
    return static_cast<std::size_t>(got);
}

}  // namespace kvo
