#pragma once
// Move-only owners of libzip's handles for reading a package archive. Every failure to read the
// archive throws ArchiveDamaged naming the archive (and the entry when one is involved).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

struct zip;
struct zip_file;

namespace kvo {

// The archive cannot be read as it should: not a ZIP, a damaged or refused entry, a wrong
// password. what() reads "<archive>: <entry>: <problem>".
class ArchiveDamaged : public std::runtime_error {
  public:
    ArchiveDamaged(const std::filesystem::path& archive, const std::string& entry,
                   const std::string& problem);

    const std::string& entry() const { return entry_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string entry_;
    std::string problem_;
};

struct ZipEntryInfo {
    std::string name;                   // as stored, converted to UTF-8
    std::optional<std::uint64_t> size;  // declared uncompressed size, when the archive has it
    bool encrypted = false;
    // False for links, devices and other special files recorded with Unix attributes.
    bool plainFileOrFolder = true;
};

class ZipEntryStream;

class ZipArchive {
  public:
    // Opens read-only with libzip's consistency checks between local and central headers.
    static ZipArchive open(const std::filesystem::path& file);

    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    const std::filesystem::path& file() const { return file_; }
    std::uint64_t entryCount() const;
    ZipEntryInfo entry(std::uint64_t index) const;
    // Opens one entry for reading its uncompressed bytes; `password` is used when the entry is
    // encrypted (traditional PKWARE or AES). REQUIRES: index < entryCount(). The stream must
    // not outlive this archive.
    ZipEntryStream openEntry(std::uint64_t index, const std::string& password) const;

  private:
    ZipArchive(std::filesystem::path file, zip* handle) : file_(std::move(file)), handle_(handle) {}

    std::filesystem::path file_;
    zip* handle_ = nullptr;
};

// One entry being read. libzip checks the CRC (or the AES authentication code) when the last
// byte has been read, so a damaged entry fails in read() at the latest when it returns 0.
class ZipEntryStream {
  public:
    ZipEntryStream(ZipEntryStream&& other) noexcept;
    ZipEntryStream& operator=(ZipEntryStream&&) = delete;
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;
    ~ZipEntryStream();

    // Reads up to n bytes; 0 at the end of the entry. Throws ArchiveDamaged.
    std::size_t read(void* buffer, std::size_t n);

  private:
    friend class ZipArchive;
    ZipEntryStream(const std::filesystem::path& archive, std::string name, zip_file* handle)
        : archive_(archive), name_(std::move(name)), handle_(handle) {}

    std::filesystem::path archive_;
    std::string name_;
    zip_file* handle_ = nullptr;
};

}  // namespace kvo
