/*
 * Turns a register entry into partner fields, counting UTF-8 characters rather than bytes so that
 * the widths 13 and 35 hold for letters like Č. polniatirena chooses the name, forms the account,
 * separates the post code from the place, and lays long names over two lines through
 * splitRegisterName.
 */
#include "kvo/register/register_entry.h"

#include <vector>

#include "kvo/app/routines.h"

namespace kvo {

namespace {

constexpr std::size_t kNameWidth = 35;

// Characters (not bytes) of UTF-8 text, so that widths count letters like Š as one.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC5 (as in Š) starts two bytes. A stray continuation
        // byte, or a sequence cut off by the end, counts as one character.
        std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + len > text.size())
            len = 1;
        out.emplace_back(text.substr(i, len));
        i += len;
    }
    return out;
}

std::size_t length(std::string_view text) {
    return characters(text).size();
}

// Characters [from, from + count) of text, counted from 0.
std::string slice(std::string_view text, std::size_t from, std::size_t count) {
    const auto chars = characters(text);
    std::string out;
    for (std::size_t i = from; i < chars.size() && i < from + count; ++i)
        out += chars[i];
    return out;
}

std::vector<std::string> splitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        const auto blank = text.find(' ', start);
        words.emplace_back(
            text.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return words;
}

}  // namespace

NameLines splitRegisterName(std::string_view name) {
    if (length(name) <= kNameWidth)
        return {};
    NameLines lines;
    bool secondLine = false;
    bool tooLong = false;
    for (const std::string& word : splitAtBlanks(name)) {
        const std::size_t w = length(word);
        if (!secondLine && length(lines.line1) + w <= kNameWidth) {
            lines.line1 += word + " ";
            continue;
        }
        const bool first = !secondLine;
        secondLine = true;
        if (length(lines.line2) + w >= kNameWidth) {
            tooLong = true;
            break;
        }
        lines.line2 += first ? word : " " + word;
    }
    if (tooLong)
        return {slice(name, 0, kNameWidth), slice(name, kNameWidth, kNameWidth)};
    return lines;
}

void polniatirena(const RegisterEntry& entry, PartnerRecord& partner) {
    const std::string keepDavp = partner.popadavp;
    partner = PartnerRecord{};
    partner.popadavp = keepDavp;
    partner.popadavs = entry.davstev;
    partner.popamat1 = entry.matstev;
    partner.popaskis = entry.sektor;
    partner.popaklas = entry.dejavnost;
    if (!trimBlanks(entry.tr).empty()) {
        // Example: the account "123456789012345" becomes "12345-6789012345".
        partner.popaziro = slice(entry.tr, 0, 5) + "-" + slice(entry.tr, 5, 10);
    }
    const std::string name =
        trimBlanks(entry.kratko).empty() ? trimBlanks(entry.naziv) : trimBlanks(entry.kratko);
    const std::string street = trimBlanks(entry.ulica) + " " + entry.stevilka;

    std::string post = entry.posta;
    std::string place = entry.kraj;
    // With no post code, a blank-padded place "1000 LJUBLJANA" gives post "1000" and place
    // "LJUBLJANA". A place of digits alone stays the place, and the post code is left empty.
    if (trimBlanks(post).empty()) {
        const auto words = splitAtBlanks(place);
        if (samecifre(words[0])) {
            post = words[0];
            place = words.size() > 1 ? words[1] : std::string();
            if (trimBlanks(place).empty()) {
                place = post;
                post.clear();
            }
        }
    }
    if (const auto cut = place.find("- DOSTAVA"); cut != std::string::npos) {
        place = trimBlanks(place.substr(0, cut));
    }
    partner.popakrnz = slice(name, 0, 13);
    partner.popanazi = slice(name, 0, kNameWidth);
    const NameLines lines = splitRegisterName(name);
    partner.popanaz1 = lines.line1;
    partner.popanaz2 = lines.line2;
    partner.popaulca = street;
    partner.popakraj = place;
    partner.popapost = post;
}

}  // namespace kvo
