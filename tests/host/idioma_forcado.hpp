#pragma once
// The interface language for one scope. The host's language test follows
// LANGUAGE first, so setting it decides every host text read meanwhile.
#include <cstdlib>
#include <optional>
#include <string>

class IdiomaForcado {
 public:
  explicit IdiomaForcado(bool portugues) {
    if (const char* v = std::getenv("LANGUAGE")) antigo_ = v;
    ::setenv("LANGUAGE", portugues ? "pt_BR:pt" : "en_US:en", 1);
  }
  ~IdiomaForcado() {
    if (antigo_) ::setenv("LANGUAGE", antigo_->c_str(), 1);
    else ::unsetenv("LANGUAGE");
  }
  IdiomaForcado(const IdiomaForcado&) = delete;
  IdiomaForcado& operator=(const IdiomaForcado&) = delete;

 private:
  std::optional<std::string> antigo_;
};
