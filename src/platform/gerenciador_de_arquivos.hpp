#pragma once
// Asking the desktop's file manager to show an item selected in its folder,
// over the session bus (org.freedesktop.FileManager1.ShowItems).
#include <functional>
#include <string>

namespace platform {

// Sends the request and returns at once: nothing here waits for the bus or
// for the file manager, which may take seconds or never answer at all.
//
// `sem_gerenciador` runs, with the reason, when nobody could show the item:
// no session bus, no owner of the name, or a file manager that answered with
// an error. A file manager that took the call and did not answer in time is
// only logged: it may still show the item, and a folder opened on top of it
// would be a second window for one request.
//
// Results arrive through the main context of the calling thread (the GTK
// loop for the page's commands).
void pedir_ao_gerenciador(const std::string& uri, std::function<void(const std::string& motivo)> sem_gerenciador);

}  // namespace platform
