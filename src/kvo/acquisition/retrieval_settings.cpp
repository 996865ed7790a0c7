/*
 * Maps the parsed global settings onto what the retrieval needs: a decoder key, the two passwords
 * decoded with it, the download settings and the archive limits. Each function reads only the
 * settings it is given, so they may be called in any order.
 */
#include "kvo/acquisition/retrieval_settings.h"

namespace kvo {

DecoderKey decoderKeyOf(const GlobalSettings& global) {
    // Each cast keeps only the low 16 bits of its number.
    return {static_cast<std::uint16_t>(global.kodSeme),
            static_cast<std::uint16_t>(global.kodMnozitelj),
            static_cast<std::uint16_t>(global.kodPristevek)};
}

std::string archivePasswordOf(const GlobalSettings& global) {
    return decodeString(global.arhivGeslo, decoderKeyOf(global));
}

std::string registerPasswordOf(const GlobalSettings& global) {
    return decodeString(global.tirenaGeslo, decoderKeyOf(global));
}

DownloadSettings downloadSettingsOf(const GlobalSettings& global) {
    DownloadSettings settings;
    settings.httpsBase = global.prenosHttps;
    settings.httpBase = global.prenosHttp;
    settings.key = decoderKeyOf(global);
    settings.caFile = global.caDatoteka;
    return settings;
}

ArchiveLimits archiveLimitsOf(const GlobalSettings& global) {
    ArchiveLimits limits;
    limits.maxEntrySize = global.najvecjiVnos;
    return limits;
}

}  // namespace kvo
