#pragma once
// The updater's steps: the check, the download, the hand-over at exit and
// the background cycle.
#include "atualizacao/estado.hpp"

namespace atualizacao {

// Asks the feed (a manual check always, a scheduled one by the daily rule)
// and turns the answer into the status, a notice, a download and the record.
// Blocks until done, including a download it goes on into.
void verificar(framework::App& app, bool manual);

// Downloads and verifies a found release and holds it for the exit. The
// caller has set `ocupado`; this clears it.
void baixar_e_instalar(framework::App& app, Lancamento lancamento, bool pedido);

// Run by the exit handler: hands a held package to the installer.
void instalar_ao_encerrar(framework::App& app);

// The start-up pass (leftovers, the updated notice, the running version).
void passada_de_inicio(framework::App& app);

// Starts the updater's own thread: the start-up pass after a short wait,
// then a scheduled check every hour for the life of the process.
void iniciar_ciclo(framework::App& app);

// Whether this copy can install a package: the running binary belongs to an
// installed package and pkexec exists (or a test's installer is set).
bool pode_instalar(const Ajustes& a);

}  // namespace atualizacao
