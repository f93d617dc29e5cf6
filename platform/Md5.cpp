/*
 * Hashes the bytes in one call and spells the digest in lowercase hex, high half first: the byte
 * 0xA7 becomes "a7".
 */
#include "platform/Md5.h"

#include <openssl/evp.h>

namespace tz {

std::string OpenSslMd5::hex(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < len; ++i) {
    s += digits[out[i] >> 4];
    s += digits[out[i] & 15];
  }
  return s;
}

}  // namespace tz
