/*
 * Owns one libcurl easy handle: the constructor points libcurl's write and progress callbacks at
 * static trampolines that recover the object from the user pointer and forward to sink_ and
 * progress_. libcurl keeps `this` and errorBuffer_, so the object must not move while the handle
 * lives. perform() turns libcurl's result code into a bool plus error text.
 */
#include "kvo/acquisition/curl_easy.h"

#include "xbase/io/utf8_path.h"

namespace kvo {
namespace {

// libcurl wants one global initialisation before the first handle; a function-local static
// makes it happen once, at first use.
bool initialiseCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result == CURLE_OK;
}

}  // namespace

// A failed init throws before any option is set. ERRORBUFFER is registered first so later failures
// can carry libcurl's detail; NOSIGNAL stops libcurl from using signals.
CurlEasy::CurlEasy() {
    if (!initialiseCurlOnce() || (handle_ = curl_easy_init()) == nullptr)
        throw std::runtime_error("libcurl: cannot create a transfer handle");
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_WRITEFUNCTION, &CurlEasy::onWrite);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::onProgress);
    set(CURLOPT_XFERINFODATA, this);
}

CurlEasy::~CurlEasy() {
    curl_easy_cleanup(handle_);
}

// The option appears as its numeric enum value in the message.
void CurlEasy::check(CURLcode code, CURLoption option) {
    if (code != CURLE_OK)
        throw std::runtime_error("libcurl: option " + std::to_string(option) +
                                 " refused: " + curl_easy_strerror(code));
}

void CurlEasy::setTls(const std::filesystem::path& caFile) {
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_0));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl takes file names as UTF-8 text (and copies them).
    if (!caFile.empty())
        set(CURLOPT_CAINFO, xbase::utf8Of(caFile).c_str());
}

void CurlEasy::setSink(std::function<bool(const char*, std::size_t)> sink) {
    sink_ = std::move(sink);
}

// The lambda holds `body` by reference, so body must outlive the transfer. The limit is checked
// before appending: with limit 10 and 8 bytes held, a 3-byte chunk is refused and the transfer
// ends.
void CurlEasy::collectInto(std::string& body, std::size_t limit) {
    setSink([&body, limit](const char* data, std::size_t n) {
        if (body.size() + n > limit)
            return false;
        body.append(data, n);
        return true;
    });
}

// A null function turns NOPROGRESS back on, so onProgress stops being called.
void CurlEasy::setProgress(std::function<bool(std::int64_t)> progress) {
    progress_ = std::move(progress);
    set(CURLOPT_NOPROGRESS, progress_ ? 0L : 1L);
}

bool CurlEasy::perform() {
    // Cleared first so a message from an earlier run is never reported; libcurl's own detail is
    // preferred over the generic code text.
    errorBuffer_[0] = '\0';
    const CURLcode code = curl_easy_perform(handle_);
    if (code == CURLE_OK) {
        error_.clear();
        return true;
    }
    error_ = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
    return false;
}

std::size_t CurlEasy::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* me = static_cast<CurlEasy*>(self);
    const std::size_t n = size * count;
    if (me->sink_ && !me->sink_(data, n))
        return 0;  // fewer bytes than offered: libcurl ends the transfer with a write error
    return n;
}

// Only the downloaded-so-far count is used; a nonzero return makes libcurl abort the transfer with
// an error.
int CurlEasy::onProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* me = static_cast<CurlEasy*>(self);
    if (me->progress_ && !me->progress_(static_cast<std::int64_t>(now)))
        return 1;
    return 0;
}

}  // namespace kvo
