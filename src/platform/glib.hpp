#pragma once
// Owners for what GLib hands over: object references, strings, string
// arrays, variants and errors. Every path frees them exactly once.
#include <gio/gio.h>

#include <memory>
#include <utility>

namespace platform::glib {

template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static Ref adotar(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref compartilhar(T* p) {
    if (p) g_object_ref(p);
    return adotar(p);
  }
  Ref(const Ref& o) : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

struct LiberarTexto {
  void operator()(gchar* t) const { g_free(t); }
};
// A string GLib allocated ("transfer full").
using Texto = std::unique_ptr<gchar, LiberarTexto>;

struct LiberarTextos {
  void operator()(gchar** t) const { g_strfreev(t); }
};
// A null-ended array of strings, freed with its strings.
using Textos = std::unique_ptr<gchar*, LiberarTextos>;

struct LiberarVariante {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variante = std::unique_ptr<GVariant, LiberarVariante>;

struct LiberarBytes {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using Bytes = std::unique_ptr<GBytes, LiberarBytes>;

// The out-parameter of a call that may fail: pass `&erro`, read it after.
class Erro {
 public:
  Erro() = default;
  Erro(const Erro&) = delete;
  Erro& operator=(const Erro&) = delete;
  ~Erro() {
    if (e_) g_error_free(e_);
  }
  GError** operator&() { return &e_; }
  GError* get() const { return e_; }
  explicit operator bool() const { return e_ != nullptr; }
  // The message, or `padrao` when there is no error or it has no message.
  const char* texto(const char* padrao = "") const { return e_ && e_->message ? e_->message : padrao; }

 private:
  GError* e_ = nullptr;
};

}  // namespace platform::glib
