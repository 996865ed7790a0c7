/*
 * Splits LIST output into lines and reads each by its first character: a Unix type letter on a
 * line longer than ten characters is an ls -l line with the name after eight words, a digit is a
 * DOS line with the name after three words. Other lines yield nothing.
 */
#include "kvo/acquisition/ftp_listing.h"

#include <optional>

namespace kvo {
namespace {

// Splits off `count` blank-separated words; returns the rest of the line after them (with
// its inner blanks, as file names may have them), or nullopt when the line is shorter.
std::optional<std::string_view> skipWords(std::string_view line, int count,
                                          std::string_view* first = nullptr,
                                          std::string_view* third = nullptr) {
    // Each round skips blanks, then takes a run of non-blanks; a round that finds no word means
    // the line is too short.
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        if (start == at)
            return std::nullopt;
        if (i == 0 && first != nullptr)
            *first = line.substr(start, at - start);
        if (i == 2 && third != nullptr)
            *third = line.substr(start, at - start);
    }
    // Only the single blank after the last word is consumed; a line ending right after that word
    // has no name.
    if (at >= line.size())
        return std::nullopt;
    return line.substr(at + 1);
}

std::optional<FtpEntry> parseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        return std::nullopt;
    std::string_view first;
    std::string_view third;
    // Example: "drwxr-xr-x 2 u g 4096 Jan 1 10:00 pub" gives "pub" after eight words, as a folder.
    if (std::string_view("-dlbcps").find(line.front()) != std::string_view::npos &&
        line.size() > 10) {
        const auto name = skipWords(line, 8, &first);
        if (!name || name->empty())
            return std::nullopt;
        std::string_view n = *name;
        // A link line "lnk -> target" keeps only "lnk".
        if (line.front() == 'l') {
            const std::size_t arrow = n.find(" -> ");
            if (arrow != std::string_view::npos)
                n = n.substr(0, arrow);
        }
        return FtpEntry{std::string(n), line.front() == 'd'};
    }
    // In "01-31-24  10:15AM  <DIR>  name" the words are date, time and either "<DIR>" or a size;
    // the third decides folder.
    if (line.front() >= '0' && line.front() <= '9') {
        const auto name = skipWords(line, 3, &first, &third);
        if (!name)
            return std::nullopt;
        std::string_view n = *name;
        while (!n.empty() && n.front() == ' ')
            n.remove_prefix(1);
        if (n.empty())
            return std::nullopt;
        return FtpEntry{std::string(n), third == "<DIR>"};
    }
    return std::nullopt;
}

}  // namespace

// Splits at '\n' (parseLine drops the '\r' of CRLF); a last line without a newline is still read.
std::vector<FtpEntry> parseFtpListing(std::string_view text) {
    std::vector<FtpEntry> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (auto entry = parseLine(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace kvo
