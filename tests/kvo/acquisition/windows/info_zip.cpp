// Windows has no Info-ZIP at hand: libzip writes the same entries with the same traditional
// PKWARE encryption and the same choice of stored or deflated data.

#include <zip.h>

#include <stdexcept>

#include "../zip_fixtures.h"
#include "xbase/io/utf8_path.h"

namespace kvo::test {

// Builds the archive entry by entry, each under its name relative to `folder`, optionally stored
// uncompressed, then sealed with traditional PKWARE encryption under the one password; nothing is
// written to disk before zip_close.
void writeZipWithInfoZip(const std::filesystem::path& zip, const std::filesystem::path& folder,
                         const std::vector<std::string>& files, const std::string& password,
                         bool store) {
    int code = 0;
    zip_t* za = zip_open(xbase::utf8Of(zip).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (za == nullptr)
        throw std::runtime_error("zip_open failed for " + xbase::utf8Of(zip));
    for (const std::string& name : files) {
        const std::string file = xbase::utf8Of(folder / xbase::pathFromUtf8(name));
        // Offset 0 and length -1 take the whole file, which libzip reads when the archive is
        // closed, not here.
        zip_source_t* source = zip_source_file(za, file.c_str(), 0, -1);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A source that zip_file_add refused still belongs to the caller, so it is freed here
        // before zip_discard drops the unwritten archive.
        if (index < 0) {
            if (source != nullptr)
                zip_source_free(source);
            zip_discard(za);
            throw std::runtime_error("cannot add " + file + " to " + xbase::utf8Of(zip));
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (store)
            zip_set_file_compression(za, entry, ZIP_CM_STORE, 0);
        zip_file_set_encryption(za, entry, ZIP_EM_TRAD_PKWARE, password.c_str());
    }
    // Reading, compressing and encrypting the files happen inside zip_close, so their failures
    // surface here; the error text is copied before zip_discard frees the archive that holds it.
    if (zip_close(za) != 0) {
        const std::string error = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("cannot write " + xbase::utf8Of(zip) + ": " + error);
    }
}

}  // namespace kvo::test
