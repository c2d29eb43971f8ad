#pragma once
// Owning references to GLib objects, so no path leaks or frees twice.
#include "platform/glib.hpp"

namespace framework::gtk {

using platform::glib::Bytes;
using platform::glib::Ref;
using platform::glib::Texto;
using platform::glib::Textos;
using platform::glib::Variante;
using ErroG = platform::glib::Erro;

}  // namespace framework::gtk
