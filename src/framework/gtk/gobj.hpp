#pragma once
// Owning references to GLib objects, so no path leaks or frees twice.
#include <glib-object.h>

#include <utility>

namespace framework::gtk {

template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static Ref adotar(T* p) { Ref r; r.p_ = p; return r; }
  // Adds a reference of its own.
  static Ref compartilhar(T* p) {
    if (p) g_object_ref(p);
    return adotar(p);
  }
  Ref(const Ref& o) : p_(o.p_) { if (p_) g_object_ref(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Ref() { if (p_) g_object_unref(p_); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

struct ErroG {
  GError* e = nullptr;
  ~ErroG() { if (e) g_error_free(e); }
  GError** operator&() { return &e; }
  const char* texto() const { return e ? e->message : ""; }
};

}  // namespace framework::gtk
