/*
 * Fixtures for archive tests: a private temporary folder, archives written by libzip from
 * in-memory items, whole-file reads and writes, a walk of a ZIP central directory to find one
 * entry's stored bytes, and a sorted listing of extracted files. A test can readFile an archive,
 * use findEntryBytes to find where an entry's data lies, change bytes there and writeFile it back,
 * then check how the damaged archive is handled. TempDir removes its folder when it goes out of
 * scope, so archives and output placed in it go with it.
 */
#include "zip_fixtures.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "xbase/io/utf8_path.h"

namespace kvo::test {

TempDir::TempDir() {
    std::random_device random;
    // Up to 100 random names are tried; the loop ends as soon as one folder is created.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() /
                               ("kvo-acq-" + std::to_string(random() % 1000000000u));
        // Made only when no other folder has the name: the folder is this test's alone.
        if (std::filesystem::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("cannot create a temporary folder");
}

// The error_code overload keeps the destructor from throwing; whatever cannot be removed is left
// behind.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeZipWithLibzip(const std::filesystem::path& zipPath, const std::vector<ZipItem>& items,
                        const std::string& password) {
    int code = 0;
    zip_t* za = zip_open(xbase::utf8Of(zipPath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (za == nullptr)
        throw std::runtime_error("zip_open failed for " + zipPath.string());
    for (const ZipItem& item : items) {
        // With freep 0 libzip neither copies nor frees item.data, and reads it only at zip_close,
        // so `items` must outlive this call, which it does as a const reference.
        zip_source_t* src = zip_source_buffer(za, item.data.data(), item.data.size(), 0);
        const zip_int64_t index = zip_file_add(za, item.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(za);
            throw std::runtime_error("zip_file_add failed for " + item.name);
        }
        if (item.store)
            zip_set_file_compression(za, index, ZIP_CM_STORE, 0);
        if (item.aes)
            zip_file_set_encryption(za, index, ZIP_EM_AES_256, password.c_str());
        // The Unix mode sits in the upper 16 bits of the external attributes, so 0120777 becomes
        // 0120777 << 16.
        if (item.unixMode)
            zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, *item.unixMode << 16);
    }
    if (zip_close(za) != 0) {
        const std::string error = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("zip_close failed: " + error);
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& file, std::string_view data) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

// Little-endian read of `bytes` bytes at `at`, built from the last byte down: the bytes 34 12 give
// 0x1234.
std::uint64_t le(const std::string& b, std::uint64_t at, int bytes) {
    if (at + static_cast<std::uint64_t>(bytes) > b.size())
        throw std::runtime_error("zip fixture: read beyond the end");
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::uint64_t>(i)]);
    return v;
}

}  // namespace

EntryBytes findEntryBytes(const std::string& z, std::string_view name) {
    // The end record is searched from the back because it sits at the end of the archive.
    const std::size_t eocd = z.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        throw std::runtime_error("zip fixture: no end of central directory");
    // In the end record, offset 16 holds the 4-byte start of the central directory and offset 10
    // holds the 2-byte total entry count; ZIP64 records are not read.
    std::uint64_t at = le(z, eocd + 16, 4);
    const std::uint64_t count = le(z, eocd + 10, 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Central header fields: compressed size at +20, name, extra and comment lengths at +28,
        // +30 and +32, local header offset at +42, and the name itself at +46.
        const std::uint64_t compressed = le(z, at + 20, 4);
        const std::uint64_t nameLength = le(z, at + 28, 2);
        const std::uint64_t extraLength = le(z, at + 30, 2);
        const std::uint64_t commentLength = le(z, at + 32, 2);
        const std::uint64_t local = le(z, at + 42, 4);
        if (z.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) {
            // Data follows the 30-byte local header and that header's own name and extra fields,
            // whose lengths may differ from the central ones; for example, a local header at 0
            // with a 9-byte name and no extra puts the data at 39.
            const std::uint64_t data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
            return {data, compressed};
        }
        // Steps over this record's fixed part and its three variable fields to reach the next one.
        at += 46 + nameLength + extraLength + commentLength;
    }
    throw std::runtime_error("zip fixture: no entry " + std::string(name));
}

// A missing folder gives an empty list rather than an error; generic_string uses '/' on every
// platform, and sorting makes the result comparable regardless of directory order.
std::vector<std::string> listFiles(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir))
        return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_directory())
            out.push_back(std::filesystem::relative(e.path(), dir).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kvo::test
