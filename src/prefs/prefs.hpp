#pragma once
// The kept preferences record: read from prefs.json once per process, then
// served from memory; every change rewrites the whole file.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gravar_atomico.hpp"
#include "platform/resultado.hpp"
#include "prefs/registro.hpp"

namespace prefs {

// The managed state. `trava` guards `guardado` and is held only to load,
// copy or replace it. `trava_de_mudanca` is held across a whole change (read,
// change, file write), so two changes made at once cannot lose each other
// and the file always ends with the record kept in memory.
struct Estado {
  std::mutex trava;
  std::optional<Prefs> guardado;  // nothing until the first read or write
  std::mutex trava_de_mudanca;
  // The system calls that write prefs.json. Set before use.
  platform::ChamadasDoSistema chamadas = platform::chamadas_reais();
};

// A copy of the kept record; the first call loads prefs.json (defaults when
// it is missing or unreadable; a file whose content is refused is set aside
// first, so the next change does not write over it). Never fails.
Prefs ler(Estado& e);

// Writes the whole record to prefs.json and, only when that worked, keeps it.
// Answers the failure's text (also logged) so the command can fail with it
// and the page can put its control back.
platform::Feito gravar(Estado& e, const Prefs& p);

// Read, change and write as one step; the same outcome as `gravar`.
platform::Feito alterar(Estado& e, const std::function<void(Prefs&)>& mudar);

}  // namespace prefs
