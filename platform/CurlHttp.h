#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace tz {

// The real HttpClient on libcurl's multi interface. get() only queues the transfer; poll() moves
// every transfer on without waiting and reports the finished ones, so no frame ever blocks.
//
// Event status: 0 for a complete 2xx answer; otherwise the negated CURLcode of the failure
// (an HTTP 4xx/5xx answer gives -22, CURLE_HTTP_RETURNED_ERROR, with httpStatus and the body kept).
// A failure of TLS (certificate, chain, host name, handshake) also sets secureFailed.
class CurlHttp : public HttpClient {
 public:
  struct Options {
    long maxBodyBytes = 1L << 20;  // a larger body is dropped as a failure
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    // A transfer slower than this many bytes per second for this long is ended.
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 15;
    // Certificates to trust instead of the system's store, for a service with its own CA.
    std::string caFile;
  };

  CurlHttp();
  explicit CurlHttp(const Options& options);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  int get(const std::string& url) override;
  void poll(std::vector<HttpEvent>& out) override;
  size_t inFlight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tz
