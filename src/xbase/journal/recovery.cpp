/*
 * Rolls back journals that no live transaction holds and follows links to them. recoverJournals
 * lists the table's folder, hands each name with the table's prefix and the journal extension
 * (compared without case) to journal::recover, and removes ".kvj.new" files nobody holds. recover
 * takes the owner lock on one byte at kOwnerLockOffset; when that fails, a transaction still lives
 * and the file stays. Otherwise a link leads to its journal, which is recovered first, while a
 * journal is parsed, restored through putBack and its links removed; the file itself is removed
 * last.
 */
#include "xbase/journal/recovery.h"

#include <algorithm>

#include "xbase/error.h"
#include "xbase/io/case_blind.h"
#include "xbase/io/utf8_path.h"
#include "xbase/journal/journal_records.h"

namespace xbase {

namespace {

// Sized from file.size(), then shrunk to what readAt returned, so a file that shrank meanwhile
// yields only the bytes read.
std::string readAll(File& file) {
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

void removeIfThere(FileSystem& fs, const std::filesystem::path& path) {
    if (fs.find(path))
        fs.remove(path);
}

// Puts the original bytes back into every file the journal covers.
void restore(FileSystem& fs, const std::filesystem::path& journalPath,
             const journal::Journal& parsed) {
    const auto folder = journalPath.parent_path();
    std::vector<std::unique_ptr<File>> files;
    for (const auto& entry : parsed.files) {
        const auto path = journal::resolveName(folder, entry.path);
        if (entry.created) {
            // A null slot keeps the journal's file numbers valid as indexes into this vector; the
            // created file is removed below instead of restored.
            files.push_back(nullptr);
            continue;
        }
        // Thrown before anything is written, so recover stops short of removing the journal and it
        // stays.
        if (!fs.find(path)) {
            throw Error(journalPath.string(),
                        "cannot roll back the transaction: " + path.string() + " is missing");
        }
        files.push_back(fs.open(path, OpenMode::ReadWrite));
    }
    std::vector<File*> open;
    for (const auto& f : files)
        open.push_back(f.get());
    // Durable, so the restored bytes reach the disk before recover removes the journal.
    journal::putBack(parsed, open, true);
    for (const auto& entry : parsed.files) {
        if (entry.created)
            removeIfThere(fs, journal::resolveName(folder, entry.path));
    }
}

// A journal or link is written under this suffix and renamed into place: a transaction stopped
// before the rename has written nothing through it yet.
constexpr std::string_view kUnborn = ".new";

// Removes such a file unless its owner still lives.
void removeUnborn(FileSystem& fs, const std::filesystem::path& path) {
    std::unique_ptr<File> file;
    try {
        file = fs.open(path, OpenMode::ReadWrite);
    } catch (const Error&) {
        return;  // gone meanwhile: its owner renamed it
    }
    // A failed try means the file's creator holds the lock and still lives.
    if (!file->tryLock(journal::kOwnerLockOffset, 1, true))
        return;
    // Removed while locked: an owner that created the file just now and locks it after us finds
    // it gone and creates it again.
    removeIfThere(fs, path);
    file->unlock(journal::kOwnerLockOffset, 1);
}

}  // namespace

namespace journal {

std::optional<Journal> readJournal(File& file) {
    return parseJournal(readAll(file));
}

void putBack(const Journal& parsed, const std::vector<File*>& files, bool durable) {
    // Images are written in journal order; images of files with no open File are skipped.
    for (const auto& image : parsed.images) {
        if (image.file < files.size() && files[image.file] != nullptr)
            files[image.file]->writeAt(image.offset, image.bytes.data(), image.bytes.size());
    }
    // Runs after every image is written: each file gets its original size back, e.g. a 1000-byte
    // table grown to 1500 returns to 1000, and is synced only then.
    for (std::size_t i = 0; i < parsed.files.size() && i < files.size(); ++i) {
        if (File* f = files[i]) {
            if (f->size() != parsed.files[i].originalSize)
                f->truncate(parsed.files[i].originalSize);
            if (durable)
                f->sync();
        }
    }
}

std::string relativeName(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto relative = path.lexically_relative(folder);
    // lexically_relative gives an empty path when no relative form exists (another root, say), so
    // the full path is stored instead.
    return relative.empty() ? path.generic_string() : relative.generic_string();
}

std::filesystem::path resolveName(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path path = pathFromUtf8(name);
    // Relative names are joined to the folder and normalized, e.g. "../data/a.dbf" from "/x/t"
    // gives "/x/data/a.dbf".
    return path.is_absolute() ? path : (folder / path).lexically_normal();
}

bool recover(FileSystem& fs, const std::filesystem::path& path) {
    std::unique_ptr<File> file;
    try {
        file = fs.open(path, OpenMode::ReadWrite);
    } catch (const Error&) {
        // A failed open of a file that no longer exists counts as already done; any other failure
        // propagates.
        if (!fs.find(path))
            return false;  // its owner removed it meanwhile
        throw;
    }
    // A live transaction holds this byte for its whole life, so failing to take it means the file
    // is in use.
    if (!file->tryLock(kOwnerLockOffset, 1, true))
        return false;
    const std::string bytes = readAll(*file);
    const auto folder = path.parent_path();
    if (const auto target = parseLinkFile(bytes)) {
        const auto journalPath = resolveName(folder, *target);
        // A link whose journal is gone is just removed; one whose journal is still owned stays
        // with it.
        if (fs.find(journalPath) && !recover(fs, journalPath))
            return false;  // the journal's owner lives
    } else if (const auto parsed = parseJournal(bytes)) {
        // Throws when a covered file is missing, leaving the journal and its links in place.
        restore(fs, path, *parsed);
        for (const auto& link : parsed->links)
            removeIfThere(fs, resolveName(folder, link));
    }
    // The lock is released and the handle closed before the file is removed.
    file->unlock(kOwnerLockOffset, 1);
    file.reset();
    removeIfThere(fs, path);
    return true;
}

}  // namespace journal

void recoverJournals(FileSystem& fs, const std::filesystem::path& tablePath) {
    const auto folder = tablePath.parent_path();
    const std::string prefix = tablePath.filename().string() + "-";
    const std::string_view extension = journal::kJournalExtension;
    // A bare table name has an empty parent, so the current folder is listed.
    for (const std::string& name : fs.list(folder.empty() ? "." : folder)) {
        const std::string_view n = name;
        // The strict > leaves room for at least one id character between prefix and extension.
        if (n.size() > prefix.size() + extension.size() &&
            sameNameIgnoringCase(n.substr(0, prefix.size()), prefix) &&
            sameNameIgnoringCase(n.substr(n.size() - extension.size()), extension)) {
            journal::recover(fs, folder / pathFromUtf8(name));
        } else if (n.size() > prefix.size() + extension.size() + kUnborn.size() &&
                   sameNameIgnoringCase(n.substr(0, prefix.size()), prefix) &&
                   sameNameIgnoringCase(n.substr(n.size() - extension.size() - kUnborn.size()),
                                        std::string(extension) + std::string(kUnborn))) {
            removeUnborn(fs, folder / pathFromUtf8(name));
        }
    }
}

}  // namespace xbase
