/*
 * Extracts every entry of a zip package into a staging folder and stops the whole package at the
 * first entry that fails a check. Entries are handled in archive order. For each one,
 * checkedPlacement checks the name, the kind, the declared size and uniqueness against one
 * registry shared by the loop. Folders are then created, and files are streamed by copyEntry
 * through one reused buffer into an OutputFile. A failure throws ArchiveDamaged or
 * filesystem_error and does not remove entries already written. The result lists each entry's
 * name, placement and bytes written, with 0 for folders.
 */
#include "kvo/acquisition/archive_extractor.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>
#include <utility>

#include "kvo/acquisition/zip_archive.h"
#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

// One mebibyte per read; the buffer is allocated once per archive and reused for every entry.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// A file being written; closing reports errors, the destructor only releases.
class OutputFile {
  public:
    explicit OutputFile(std::filesystem::path path) : path_(std::move(path)) {
        file_ = std::fopen(xbase::utf8Of(path_).c_str(), "wb");
        if (file_ == nullptr)
            fail("cannot create file");
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Errors are not checked here, so a file dropped by an exception is released silently; only
    // close() reports a failed flush.
    ~OutputFile() {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    void write(const char* data, std::size_t n) {
        if (std::fwrite(data, 1, n, file_) != n)
            fail("cannot write file");
    }
    void close() {
        // file_ is cleared before fclose, so the destructor never closes the handle a second time,
        // even when fclose fails and fail throws.
        std::FILE* f = std::exchange(file_, nullptr);
        if (std::fclose(f) != 0)
            fail("cannot finish writing file");
    }

  private:
    [[noreturn]] void fail(const char* what) {
        // errno still holds the failed C call's code here, because nothing runs between that call
        // and this throw.
        throw std::filesystem::filesystem_error(what, path_,
                                                std::error_code(errno, std::system_category()));
    }

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

// Keeps two entries from landing on one file, or a file where another entry needs a folder.
// Compared without regard to ASCII case, as on the file system the packages come from.
class PlacementRegistry {
  public:
    // Returns false when `entry` collides with an entry seen before.
    bool add(const EntryPath& entry) {
        // The entry is refused if its path is already a file, or if it is a file where an earlier
        // entry implied a folder; a repeated folder entry is accepted.
        const std::string key = fold(entry.relative);
        if (files_.count(key) != 0 || (!entry.directory && folders_.count(key) != 0))
            return false;
        // Every ancestor must not be a file, and each one is recorded as a folder. For example,
        // "A/b.txt" records folder "a", so a later file entry "a" is refused; in the reverse
        // order, "a" comes first and "A/b.txt" is refused at its parent.
        for (auto parent = entry.relative.parent_path(); !parent.empty();
             parent = parent.parent_path()) {
            const std::string p = fold(parent);
            if (files_.count(p) != 0)
                return false;
            folders_.insert(p);
        }
        (entry.directory ? folders_ : files_).insert(key);
        return true;
    }

  private:
    static std::string fold(const std::filesystem::path& p) {
        // Only ASCII letters are folded; other bytes stay as they are, so non-ASCII names that
        // differ only in case count as different.
        std::string s = p.generic_string();
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    }

    std::set<std::string> files_;
    std::set<std::string> folders_;
};

EntryPath checkedPlacement(const ZipArchive& zip, const ZipEntryInfo& info,
                           const ArchiveLimits& limits, PlacementRegistry& registry) {
    const auto place = safeEntryPath(info.name);
    if (!place)
        throw ArchiveDamaged(zip.file(), info.name,
                             "refused name (absolute, drive letter, '..' part or control "
                             "character)");
    if (!info.plainFileOrFolder)
        throw ArchiveDamaged(zip.file(), info.name, "refused entry: a link or special file");
    // The declared size is refused before any byte is written; entries with no declared size are
    // limited during the copy instead.
    if (info.size && *info.size > limits.maxEntrySize)
        throw ArchiveDamaged(zip.file(), info.name,
                             "declared size " + std::to_string(*info.size) +
                                 " bytes is above the limit of " +
                                 std::to_string(limits.maxEntrySize));
    if (!registry.add(*place))
        throw ArchiveDamaged(zip.file(), info.name, "a second entry for the same file");
    return *place;
}

std::uint64_t copyEntry(const ZipArchive& zip, std::uint64_t index, const ZipEntryInfo& info,
                        const std::string& password, const std::filesystem::path& target,
                        std::uint64_t limit, std::vector<char>& buffer,
                        const std::function<void()>& tick) {
    ZipEntryStream in = zip.openEntry(index, password);
    OutputFile out(target);
    // With no declared size, the limit applies instead; with a limit of 100 bytes, a 101st byte
    // throws.
    const std::uint64_t allowed = info.size ? *info.size : limit;
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = in.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        total += got;
        // The check comes before the write, so no more than the allowed bytes reach the disk.
        if (total > allowed)
            throw ArchiveDamaged(
                zip.file(), info.name,
                "more data than the declared " + std::to_string(allowed) + " bytes");
        out.write(buffer.data(), got);
        if (tick)
            tick();
    }
    // Short data is refused only when a size was declared.
    if (info.size && total != *info.size)
        throw ArchiveDamaged(zip.file(), info.name,
                             "only " + std::to_string(total) + " of the declared " +
                                 std::to_string(*info.size) + " bytes");
    // Closing explicitly makes flush errors throw before the size is returned.
    out.close();
    return total;
}

}  // namespace

std::vector<ExtractedEntry> extractVerified(const std::filesystem::path& archive,
                                            const std::string& password,
                                            const std::filesystem::path& stagingDir,
                                            const ArchiveLimits& limits,
                                            const std::function<void()>& tick) {
    const ZipArchive zip = ZipArchive::open(archive);
    PlacementRegistry registry;
    std::vector<char> buffer(kChunk);
    std::vector<ExtractedEntry> entries;
    const std::uint64_t count = zip.entryCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const ZipEntryInfo info = zip.entry(i);
        ExtractedEntry entry{info.name, checkedPlacement(zip, info, limits, registry), 0};
        const std::filesystem::path target = stagingDir / entry.path.relative;
        if (entry.path.directory) {
            std::filesystem::create_directories(target);
        } else {
            // Parent folders are created even when no folder entry came before the file.
            std::filesystem::create_directories(target.parent_path());
            entry.size =
                copyEntry(zip, i, info, password, target, limits.maxEntrySize, buffer, tick);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace kvo
