#pragma once
// What a print call carries: the header the page put on paper and the page
// setup chosen in the print preferences.
#include <optional>
#include <string>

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
// `pagina`: {margem, papel, orientacao}, each optional, the whole optional.
// margem in mm, clamped to 0..50; papel "auto", "A4" or "letter";
// orientacao "auto", "portrait" or "landscape".
Pagina ler_pagina(const despacho::Argumentos& a);

// The framework's request for that page setup; `pdf` prints to that file
// without a dialog.
framework::Impressao pedido(const Pagina& p, std::optional<std::string> pdf);

}  // namespace impressao
