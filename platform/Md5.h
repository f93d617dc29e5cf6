/*
 * Offers MD5 as hex text behind the engine's Md5 interface.
 */
#pragma once
#include "engine/Services.h"

namespace tz {

class OpenSslMd5 : public Md5 {
 public:
  std::string hex(const std::string& bytes) override;
};

}  // namespace tz
