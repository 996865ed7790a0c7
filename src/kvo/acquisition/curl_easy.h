#pragma once
// An owner of one libcurl easy handle, with the few settings KVO uses in one place: TLS peers
// always verified, data delivered to a callback, progress reported, errors as text. Not
// copyable or movable (libcurl keeps pointers into it). One thread at a time.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace kvo {

class CurlEasy {
  public:
    // Throws std::runtime_error when libcurl cannot be initialised.
    CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    ~CurlEasy();

    // Sets one option; throws std::runtime_error when libcurl refuses it.
    template <typename T>
    void set(CURLoption option, T value) {
        check(curl_easy_setopt(handle_, option, value), option);
    }

    // TLS 1.0 or later (the system's crypto policy may demand more); peer certificate and
    // host name verified against `caFile`, or the system's store when it is empty.
    void setTls(const std::filesystem::path& caFile);

    // Received bytes go to `sink`; returning false from it aborts the transfer with an error.
    void setSink(std::function<bool(const char* data, std::size_t n)> sink);
    // Appends received bytes to `body`; more than `limit` bytes is an error.
    void collectInto(std::string& body, std::size_t limit);
    // Progress reports with the bytes received so far (called at least once a second while a
    // transfer runs); returning false aborts the transfer with an error.
    void setProgress(std::function<bool(std::int64_t received)> progress);

    // Runs the request; false on any failure, with the reason in error().
    bool perform();
    const std::string& error() const { return error_; }

    CURL* handle() const { return handle_; }

  private:
    void check(CURLcode code, CURLoption option);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t);

    CURL* handle_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string error_;
    std::function<bool(const char*, std::size_t)> sink_;
    std::function<bool(std::int64_t)> progress_;
};

}  // namespace kvo
