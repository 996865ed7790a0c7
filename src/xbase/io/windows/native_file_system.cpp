// The machine's file system on Windows: wide-character file calls on paths given as UTF-8
// (io/utf8_path.h), in the long-path form (system_path.h).
//
// Sharing follows what other xBase programs expect of a file opened at the same time: a shared
// open (read-only or read/write) lets others read and write ("deny none"), exclusive use lets
// nobody else read or write ("deny read/write"). Every open also lets others delete and
// rename the file: Windows refuses to remove or rename a file while any handle of it was opened
// without that permission, and the engine removes and renames files it holds itself (a journal
// named once it is locked, a file a rolled-back transaction created). A file removed while open
// keeps its name until its last handle is closed.
//
// Another program may hold a file for a moment without that permission (or the file a rename
// replaces open at all, which Windows refuses); renames and removals retry for a short while
// before reporting the file in use.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/io/busy_wait.h"
#include "xbase/io/utf8_path.h"
#include "xbase/io/windows/native_file.h"
#include "xbase/io/windows/system_path.h"
#include "xbase/io/windows/wide_text.h"

namespace xbase {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a rename or removal waits for another program to let go of a file.
constexpr BusyWait kInUseWait{std::chrono::milliseconds(1000), std::chrono::milliseconds(10)};

DWORD accessFor(OpenMode mode) {
    return mode == OpenMode::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

DWORD sharingFor(OpenMode mode) {
    return mode == OpenMode::Exclusive ? FILE_SHARE_DELETE : kShareAll;
}

bool inUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Opens or creates; throws naming `name` with the messages the POSIX system gives.
HANDLE openHandle(const std::filesystem::path& path, const std::string& name, OpenMode mode,
                  DWORD disposition, const char* failure) {
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), accessFor(mode), sharingFor(mode),
                                        nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        return handle;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
        throw Error(name, mode == OpenMode::Exclusive
                              ? "cannot open exclusively: the file is in use by another user"
                              : "cannot open: the file is in exclusive use by another user");
    }
    throw Error(name, std::string(failure) + ": " + systemMessage(error));
}

// The entry of `path` as the folder holds it (its name in the case it has on disk).
std::optional<WIN32_FIND_DATAW> entryOf(const std::filesystem::path& path) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(systemPath(path).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ::FindClose(find);
    return data;
}

bool present(const std::filesystem::path& path) {
    return ::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(systemPath(folder / L"*").c_str(), FindExInfoBasic,
                                           &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(utf8FromWide(name));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

class NativeFileSystem final : public FileSystem {
  public:
    // Where a file to be written under `path` goes: an existing file whose name matches
    // case-blind is reused (with its name as it is); otherwise the new name, with the case
    // given, inside the existing folder.
    std::filesystem::path placeFor(const std::filesystem::path& path) {
        if (auto existing = find(path))
            return *existing;
        if (path.has_parent_path()) {
            if (auto folder = find(path.parent_path()))
                return *folder / path.filename();
        }
        return path;
    }

    std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
        const auto found = find(path);
        if (!found)
            throw Error(utf8Of(path), "file not found");
        const std::string name = utf8Of(*found);
        const HANDLE handle = openHandle(*found, name, mode, OPEN_EXISTING, "cannot open");
        return std::make_unique<WindowsFile>(name, handle, mode);
    }

    std::unique_ptr<File> create(const std::filesystem::path& path, OpenMode mode) override {
        const std::filesystem::path place = placeFor(path);
        const std::string name = utf8Of(place);
        // Only a file nobody else has open may be emptied: it is opened for exclusive use and
        // emptied, then opened again the way asked for (a handle's sharing cannot change).
        auto file = std::make_unique<WindowsFile>(
            name, openHandle(place, name, OpenMode::Exclusive, OPEN_ALWAYS, "cannot create"),
            OpenMode::Exclusive);
        file->truncate(0);
        if (mode == OpenMode::Exclusive)
            return file;
        file.reset();
        const HANDLE handle = openHandle(place, name, mode, OPEN_ALWAYS, "cannot create");
        return std::make_unique<WindowsFile>(name, handle, mode);
    }

    // The file system is blind to case already; what is added is the name of every part of
    // the path as it is on disk, so that one file has one name in the program. The path keeps
    // its separators as given.
    std::optional<std::filesystem::path> find(const std::filesystem::path& path) override {
        if (path.empty() || !present(path))
            return std::nullopt;
        const std::wstring& given = path.native();
        std::wstring found = path.root_path().native();
        std::size_t at = found.size();
        while (at < given.size()) {
            const std::size_t end = std::min(given.find_first_of(L"/\\", at), given.size());
            const std::wstring part = given.substr(at, end - at);
            std::optional<WIN32_FIND_DATAW> entry;
            if (!part.empty() && part != L"." && part != L"..")
                entry = entryOf(found + part);
            found += entry ? std::wstring(entry->cFileName) : part;
            found += given.substr(end, end < given.size() ? 1 : 0);
            at = end + 1;
        }
        return std::filesystem::path(found);
    }

    std::vector<std::string> list(const std::filesystem::path& folder) override {
        const auto found = find(folder);
        return found ? namesIn(*found) : std::vector<std::string>{};
    }

    // Windows offers no way for a program without administrator rights to make a folder's
    // entries durable; renames are written through instead (MOVEFILE_WRITE_THROUGH).
    void syncFolder(const std::filesystem::path&) override {}

    // Each FlushFileBuffers works on its own handle.
    bool syncsConcurrently() const override { return true; }

    void remove(const std::filesystem::path& path) override {
        const std::wstring target = systemPath(find(path).value_or(path));
        DWORD error = ERROR_SUCCESS;
        const bool removed = retryWhileBusy(kInUseWait, [&] {
            error = ::DeleteFileW(target.c_str()) ? ERROR_SUCCESS : ::GetLastError();
            return !inUse(error);
        });
        if (removed && error == ERROR_SUCCESS)
            return;
        const std::string name = utf8Of(path);
        if (!removed)
            throw Error(name, "cannot remove: the file is in use by another program");
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw Error(name, "cannot remove: not found");
        throw Error(name, "cannot remove: " + systemMessage(error));
    }

    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        const std::wstring source = systemPath(find(from).value_or(from));
        const std::wstring target = systemPath(placeFor(to));
        DWORD error = ERROR_SUCCESS;
        const bool renamed = retryWhileBusy(kInUseWait, [&] {
            error = ::MoveFileExW(source.c_str(), target.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                        ? ERROR_SUCCESS
                        : ::GetLastError();
            return !inUse(error);
        });
        if (renamed && error == ERROR_SUCCESS)
            return;
        const std::string prefix = "cannot rename to " + utf8Of(to) + ": ";
        if (!renamed)
            throw Error(utf8Of(from), prefix +
                                          "the file or the one it replaces is in use by "
                                          "another program");
        throw Error(utf8Of(from), prefix + systemMessage(error));
    }
};

}  // namespace

FileSystem& FileSystem::native() {
    static NativeFileSystem instance;
    return instance;
}

}  // namespace xbase
