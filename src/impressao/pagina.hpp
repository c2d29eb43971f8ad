#pragma once
// What a print call carries: the header the page put on paper and the page
// setup chosen in the print preferences.
#include <optional>
#include <string>
#include <string_view>

#include "despacho/argumentos.hpp"
#include "framework/app.hpp"

namespace impressao {

enum class Papel { Auto, A4, Carta };
enum class Orientacao { Auto, Retrato, Paisagem };

inline constexpr double MARGEM_PADRAO_MM = 12;
inline constexpr double MARGEM_MAXIMA_MM = 50;

struct Pagina {
  double margem_mm = MARGEM_PADRAO_MM;
  Papel papel = Papel::Auto;
  Orientacao orientacao = Orientacao::Auto;
  // Room for the header and the footer, on top of the margin; nothing: as
  // much as the header's texts take.
  std::optional<double> cabeca_mm, pe_mm;

  bool operator==(const Pagina&) const = default;
};

// The header texts: {nome, caminho, carimbo, pagina}, as an object (absent
// fields empty, other keys ignored) or a list of at most four texts in that
// order.
struct Cabecalho {
  std::string nome, caminho, carimbo, pagina;

  bool operator==(const Cabecalho&) const = default;
};

// Throw despacho::ErroDeArgumento with the text the page receives.
Cabecalho ler_cabecalho(const despacho::Argumentos& a);
// `pagina`: {margem, papel, orientacao, cabeca, pe}, each optional, the
// whole optional. margem, cabeca and pe in mm, clamped to 0..50; papel
// "auto", "A4" or "letter"; orientacao "auto", "portrait" or "landscape".
Pagina ler_pagina(const despacho::Argumentos& a);

// Room the header and footer take when the page does not say: 15 mm for a
// header of one line, 20 mm for two, 13 mm for the footer.
inline constexpr double CABECA_DE_UMA_LINHA_MM = 15, CABECA_DE_DUAS_LINHAS_MM = 20, PE_MM = 13;

// The framework's request for that page setup, with the header's margin
// boxes on every page; `documento` names the file a print to a file
// proposes (its name with the format's extension, in its folder, given as
// `pasta` when the fence lets the program look there); `pdf` prints to that
// file without a dialog.
framework::Impressao pedido(const Pagina& p, const Cabecalho& c, const std::string& documento,
                            std::optional<std::string> pasta, std::optional<std::string> pdf);

// The name a print of `documento` proposes, without extension: its last
// component without its own ("notas.md" gives "notas"; ".bashrc" stays).
std::string nome_proposto(std::string_view documento);

}  // namespace impressao
