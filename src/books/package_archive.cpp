/*
 * Packs a package folder into a ZIP archive with libzip and reads single entries back.
 * zipPackage() adds each regular file at the folder's top level under its UTF-8 name, encrypted
 * with the password, and writes the archive only if zip_close() succeeds; on any failure the
 * archive is discarded and the call throws. zipMember() reads one entry in 4 KiB chunks.
 */
#include "books/package_archive.h"

#include <zip.h>

#include <stdexcept>

#include "xbase/io/utf8_path.h"

namespace kvo::books {

namespace fs = std::filesystem;

void zipPackage(const fs::path& folder, const fs::path& zipPath, const std::string& password) {
    int code = 0;
    // ZIP_TRUNCATE empties an existing archive, so no entries of an earlier package remain.
    zip_t* za = zip_open(xbase::utf8Of(zipPath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (za == nullptr)
        throw std::runtime_error("cannot create " + zipPath.string());
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = xbase::utf8Of(entry.path().filename());
        zip_source_t* source = zip_source_file(za, xbase::utf8Of(entry.path()).c_str(), 0, -1);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_file_set_encryption(za, static_cast<zip_uint64_t>(index),
                                                 ZIP_EM_TRAD_PKWARE, password.c_str()) != 0) {
            const std::string error = zip_strerror(za);
            // zip_file_add() takes ownership of the source only on success; after a failed add it
            // is still ours and is freed here.
            if (index < 0 && source != nullptr)
                zip_source_free(source);
            zip_discard(za);
            throw std::runtime_error("cannot add " + name + " to " + zipPath.string() + ": " +
                                     error);
        }
    }
    // libzip reads the files at close, so a file that vanished or cannot be read fails here rather
    // than at the add.
    if (zip_close(za) != 0) {
        const std::string error = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("cannot write " + zipPath.string() + ": " + error);
    }
}

std::string zipMember(const fs::path& zipPath, const std::string& name) {
    int code = 0;
    zip_t* za = zip_open(xbase::utf8Of(zipPath).c_str(), ZIP_RDONLY, &code);
    if (za == nullptr)
        return {};
    std::string bytes;
    if (zip_file_t* member = zip_fopen(za, name.c_str(), 0)) {
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(member, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(member);
    }
    zip_close(za);
    return bytes;
}

}  // namespace kvo::books
