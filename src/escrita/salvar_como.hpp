#pragma once
// Save-as: the buffer of a tab goes to a file the user picks in the native
// save dialog. The dialog is the user's consent, so the chosen file needs no
// edit permission: it joins the allowed roots, is unlocked until exit and is
// claimed for the calling window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "escrita/codificar.hpp"
#include "escrita/erro.hpp"
#include "framework/app.hpp"

namespace escrita {

struct ResultadoSalvarComo {
  std::string path;
  double modified = 0;
  std::uint64_t size = 0;
  std::string hash;
  std::optional<std::string> aviso;
  bool sensivel = false;
};

framework::Json json(const ResultadoSalvarComo& r);

// The name the dialog proposes: the last piece of the page's name, trimmed;
// "sem título.txt" / "untitled.txt" when nothing usable is left.
std::string nome_proposto(std::string_view sugerido, bool portugues);

// kl_write_file_as's blocking part: none when the user cancelled.
std::variant<std::optional<ResultadoSalvarComo>, ErroEscrita> salvar_como(
    framework::App& app, const std::string& rotulo, const std::string& texto, const std::string& nome_sugerido,
    const std::string& encoding, bool bom, FimDeLinha eol);

}  // namespace escrita
