/*
 * Builds the open options every table verb shares from the command line: code page, open mode,
 * lock family and lock wait. `tableOptions` picks the lock family by precedence: first an explicit
 * --kind, then the extension of the --index file, then a read-only probe of the table's header and
 * its neighbouring index files. If none of these applies, the family keeps its `DbfOptions`
 * default. The `Args` accessors turn a missing option or positional argument into a `UsageError`,
 * so callers can read values without checking them first.
 */
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>

#include "xbase/error.h"
#include "xbase/index/index_file.h"
#include "xbase/io/utf8_path.h"
#include "xbase/tool/verbs.h"

namespace xbase::tool {

namespace {

// The kind an --index file's extension names, if it names one.
std::optional<IndexKind> kindOfIndexOption(const Args& args) {
    if (!args.has("index"))
        return std::nullopt;
    // The extension is lowercased before it is compared with `indexExtension`, so the case of the
    // --index name on the command line does not change the result.
    std::string ext = args.pathValue("index").extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == indexExtension(IndexKind::Nsx))
        return IndexKind::Nsx;
    if (ext == indexExtension(IndexKind::Cdx))
        return IndexKind::Cdx;
    return std::nullopt;
}

// SMT memo files belong to NSX tables, and so does a structural index that exists only as
// .NSX; everything else is taken as the FoxPro kind.
LockFamily probeFamily(const std::filesystem::path& table, CodePage codePage) {
    DbfOptions options;
    options.codePage = codePage;
    options.mode = OpenMode::ReadOnly;
    // The probe is a separate read-only open and is released when `probeFamily` returns. It
    // happens before the verb opens the table in its own mode.
    auto probe = DbfTable::open(table, options);
    // A version byte of 0xE5 settles the family on its own, without looking at any other file.
    if (probe->header().version() == 0xE5)
        return LockFamily::Nsx;
    // Only when bit 0 of the flags byte is set does the probe look beside the table for index
    // files.
    if ((probe->header().flags() & 0x01) != 0) {
        FileSystem& fs = FileSystem::native();
        const std::filesystem::path path = pathFromUtf8(probe->path());
        const auto beside = [&](IndexKind kind) {
            return fs.find(
                std::filesystem::path(path).replace_extension(std::string(indexExtension(kind))));
        };
        // NSX is chosen only when a .NSX file exists and no .CDX file does. When both exist, or
        // neither does, the result falls through to Cdx.
        if (!beside(IndexKind::Cdx) && beside(IndexKind::Nsx))
            return LockFamily::Nsx;
    }
    return LockFamily::Cdx;
}

// --wait MS: a whole number of milliseconds, at most a day (a wait has to end).
long waitMilliseconds(const std::string& text) {
    // 24 × 60 × 60 × 1000 = 86,400,000 ms.
    constexpr long kDay = 24L * 60 * 60 * 1000;
    // The length limit of 8 digits keeps `std::stol` from overflowing. An 8-digit value can still
    // be too large: "90000000" has 8 digits but exceeds 86,400,000, so the explicit comparison is
    // still needed.
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stol(text) > kDay)
        throw UsageError("--wait needs a whole number of milliseconds, at most " +
                         std::to_string(kDay));
    return std::stol(text);
}

}  // namespace

const std::string& Args::value(const std::string& name) const {
    const auto it = options.find(name);
    if (it == options.end())
        throw UsageError("--" + name + " is missing");
    return it->second;
}

const std::string& Args::at(std::size_t i) const {
    if (i >= positional.size())
        throw UsageError("too few arguments");
    return positional[i];
}

std::filesystem::path Args::pathValue(const std::string& name) const {
    return pathFromUtf8(value(name));
}

std::filesystem::path Args::pathAt(std::size_t i) const {
    return pathFromUtf8(at(i));
}

// An empty `table` path (as `create`, `dump` and `info` pass) skips the probe. --exclusive
// overrides whatever mode the caller asked for.
DbfOptions tableOptions(const Args& args, const std::filesystem::path& table, OpenMode mode) {
    DbfOptions o;
    o.codePage = args.has("oem") ? CodePage::Cp852 : CodePage::Cp1250;
    o.mode = args.has("exclusive") ? OpenMode::Exclusive : mode;
    if (args.has("kind")) {
        const std::string& kind = args.value("kind");
        if (kind != "cdx" && kind != "nsx")
            throw UsageError("--kind is cdx or nsx");
        // Only the exact lower-case words are accepted; "CDX" fails with a usage error.
        o.family = kind == "nsx" ? LockFamily::Nsx : LockFamily::Cdx;
    } else if (const auto kind = kindOfIndexOption(args)) {
        o.family = *kind == IndexKind::Nsx ? LockFamily::Nsx : LockFamily::Cdx;
    } else if (!table.empty()) {
        o.family = probeFamily(table, o.codePage);
    }
    if (args.has("wait"))
        o.lockPolicy.wait = std::chrono::milliseconds(waitMilliseconds(args.value("wait")));
    return o;
}

}  // namespace xbase::tool
