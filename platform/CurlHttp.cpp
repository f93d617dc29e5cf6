/*
 * Runs HTTP GET requests through libcurl's multi interface without making the caller wait. get
 * starts a transfer and returns its id at once; poll has to be called repeatedly, since it moves
 * the transfers on and appends an event for each one that has ended. A request that cannot start
 * is reported by the next poll too, so callers meet failures in one place. Status is 0 for a 2xx
 * answer and a negated libcurl code otherwise.
 */
#include "platform/CurlHttp.h"

#include <curl/curl.h>

#include <map>

namespace tz {

namespace {

struct Transfer {
  int id = 0;
  size_t maxBody = 0;
  bool tooLarge = false;
  std::string body;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * n;
  // Tested before appending, so the body never grows past the limit: with a limit of 100 and 90
  // bytes held, 10 more fit and 11 abort the transfer.
  if (t->body.size() + bytes > t->maxBody) {
    // libcurl reports the abort as a plain write error, so this flag is what lets finish name the
    // size as the cause.
    t->tooLarge = true;
    t->body.clear();
    return 0;  // anything but `bytes` makes libcurl abort the transfer
  }
  t->body.append(data, bytes);
  return bytes;
}

// Failures of TLS itself: the certificate, its chain, its name or the handshake. None of them
// ever falls back to plain HTTP; the request is not sent.
bool secure_failure(CURLcode c) {
  switch (c) {
    case CURLE_PEER_FAILED_VERIFICATION:  // also CURLE_SSL_CACERT in older headers
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct CurlHttp::Impl {
  Options opt;
  CURLM* multi = nullptr;
  // libcurl keeps a pointer to the Transfer for on_body. Entries of a std::map stay at their
  // address while others come and go; a container that moves its elements would break that
  // pointer.
  std::map<CURL*, Transfer> active;
  std::vector<HttpEvent> early;  // failures found before a transfer could start
  int nextId = 1;

  bool configure(CURL* h, Transfer& t, const std::string& url) {
    bool ok = true;
    // One refused option makes the whole setup fail, so get never starts a transfer on which, say,
    // the certificate checks could not be set.
    auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
#if LIBCURL_VERSION_NUM >= 0x075500
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
#else
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
    set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));  // the game may run other threads
    set(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""));
    set(curl_easy_setopt(h, CURLOPT_USERAGENT, "Tamzel"));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    // Without a file, libcurl uses the certificate store it was built with.
    if (!opt.caFile.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, opt.caFile.c_str()));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, opt.connectTimeoutMs));
    set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, opt.totalTimeoutMs));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, opt.lowSpeedBytes));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, opt.lowSpeedSeconds));
    // Refuses an announced oversize body before it is read; on_body catches the rest.
    set(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(opt.maxBodyBytes)));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
    return ok;
  }

  HttpEvent finish(CURL* h, CURLcode res, Transfer& t) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    HttpEvent ev;
    ev.id = t.id;
    ev.httpStatus = int(code);
    // Must come before the general error branch, which would report an abort by on_body as a write
    // error.
    if (t.tooLarge || res == CURLE_FILESIZE_EXCEEDED) {
      ev.status = -int(CURLE_FILESIZE_EXCEEDED);
    } else if (res != CURLE_OK) {
      ev.status = -int(res);
      ev.secureFailed = secure_failure(res);
    } else if (code < 200 || code > 299) {
      // The server did answer, so its text and code are passed on: a 404 gives status -22 and
      // httpStatus 404.
      ev.status = -int(CURLE_HTTP_RETURNED_ERROR);
      ev.result = std::move(t.body);
    } else {
      ev.status = 0;
      ev.result = std::move(t.body);
    }
    return ev;
  }

  // The handle has to leave the multi handle before it is cleaned up. The map entry goes last, as
  // it holds the buffer the handle writes to.
  void drop(CURL* h) {
    curl_multi_remove_handle(multi, h);
    curl_easy_cleanup(h);
    active.erase(h);
  }
};

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(const Options& options) : impl_(std::make_unique<Impl>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->opt = options;
  impl_->multi = curl_multi_init();
}

CurlHttp::~CurlHttp() {
  if (impl_->multi) {
    while (!impl_->active.empty()) impl_->drop(impl_->active.begin()->first);
    curl_multi_cleanup(impl_->multi);
  }
  curl_global_cleanup();
}

int CurlHttp::get(const std::string& url) {
  Impl& m = *impl_;
  int id = m.nextId++;
  if (m.nextId <= 0) m.nextId = 1;
  CURL* h = m.multi ? curl_easy_init() : nullptr;
  if (!h) {
    m.early.push_back({id, -int(CURLE_FAILED_INIT), 0, ""});
    return id;
  }
  Transfer& t = m.active[h];
  t.id = id;
  t.maxBody = size_t(m.opt.maxBodyBytes);
  if (!m.configure(h, t, url) || curl_multi_add_handle(m.multi, h) != CURLM_OK) {
    // The handle never joined the multi handle, so it is freed directly instead of through drop.
    // Erasing the entry also destroys t, which is why the event uses the local id.
    curl_easy_cleanup(h);
    m.active.erase(h);
    m.early.push_back({id, -int(CURLE_FAILED_INIT), 0, ""});
  }
  return id;
}

void CurlHttp::poll(std::vector<HttpEvent>& out) {
  Impl& m = *impl_;
  for (auto& e : m.early) out.push_back(std::move(e));
  m.early.clear();
  if (!m.multi || m.active.empty()) return;

  int running = 0;
  // Does whatever can be done now and returns; transfers still under way continue at the next
  // poll.
  curl_multi_perform(m.multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Handle and result are copied out first, because msg is no longer valid once drop removes the
    // handle.
    CURL* h = msg->easy_handle;
    CURLcode res = msg->data.result;
    auto it = m.active.find(h);
    if (it == m.active.end()) continue;
    // finish moves the body out of the Transfer, so it has to run before drop erases it.
    out.push_back(m.finish(h, res, it->second));
    m.drop(h);
  }
}

// Requests that failed to start are not counted, even while their events still wait for poll.
size_t CurlHttp::inFlight() const {
  return impl_->active.size();
}

}  // namespace tz
