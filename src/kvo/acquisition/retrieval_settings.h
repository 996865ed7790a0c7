#pragma once
// What the retrieval takes from the global settings file: the decoder key, the archive
// password it yields, the download endpoints with their trust store, and the largest entry
// an archive may unpack. The register's password is decoded here too, with the same key.

#include <string>

#include "kvo/acquisition/archive_extractor.h"
#include "kvo/acquisition/download_settings.h"
#include "kvo/acquisition/string_decoder.h"
#include "kvo/settings/global_settings.h"

namespace kvo {

// KodSeme, KodMnozitelj and KodPristevek. The decoder works modulo 2^16, so only the low 16
// bits of each number matter and larger values are taken modulo 2^16.
DecoderKey decoderKeyOf(const GlobalSettings& global);

// ArhivGeslo decoded with the decoder key. Empty when ArhivGeslo is empty or not valid
// hexadecimal (then every encrypted package fails its check). The result is a secret: callers
// hand it to the archive code only and never log or print it.
std::string archivePasswordOf(const GlobalSettings& global);

// TirenaGeslo decoded with the decoder key, as ArhivGeslo is. Empty when TirenaGeslo is empty
// (the register table is then opened as unencrypted) or not valid hexadecimal. A secret, like
// the archive password.
std::string registerPasswordOf(const GlobalSettings& global);

// PrenosHttps, PrenosHttp, the decoder key and CaDatoteka; the other members keep their
// defaults.
DownloadSettings downloadSettingsOf(const GlobalSettings& global);

// NajvecjiVnos as the largest entry size.
ArchiveLimits archiveLimitsOf(const GlobalSettings& global);

}  // namespace kvo
