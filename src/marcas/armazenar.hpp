#pragma once
// What the store commands do, apart from the bridge: reading and saving one
// file's marks, adopting them after a move, deleting them all.
#include <optional>
#include <string>
#include <variant>

#include "framework/app.hpp"
#include "marcas/documento.hpp"
#include "marcas/erro.hpp"

namespace marcas {

using Documento = std::variant<MarksDoc, ErroMarcas>;

// The stored document of the file at `path`, or an empty one, with the
// adoption offer and the damage notices.
Documento ler_marcas(framework::App& app, const std::string& path);

// Merges the page's document into the stored one, writes it and tells every
// window.
Documento salvar_marcas(framework::App& app, const std::string& path, MarksDoc doc);

// Moves the marks the index keeps under the path `de` to the file now at
// `para`, when it is the very file they were written for.
Documento adotar_marcas(framework::App& app, const std::string& de, const std::string& para);

// After the user confirmed: true when everything was deleted, false when
// there was nothing to delete or the user declined.
std::variant<bool, ErroMarcas> apagar_todas(framework::App& app);

}  // namespace marcas
