/*
 * Turns the geometry records into one-line text for the log: the overloads for whole records build
 * on those for rectangles and numbers, and flags and absent values become Portuguese words.
 */
#include "geometria/tipos.hpp"

#include <cstdio>

namespace geometria {
namespace {

std::string sim_nao(bool v) { return v ? "sim" : "não"; }

template <class T>
std::string opcional(const std::optional<T>& v) {
  return v ? texto(*v) : std::string("nenhum");
}

}  // namespace

std::string texto(double v) {
  // At most ten significant digits, trailing zeros dropped: 1.5 gives "1.5", 800 gives "800". The
  // longest finite result, such as -1.234567891e+308, takes 17 characters, so it fits with its
  // terminator.
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

std::string texto(const Retangulo& r) {
  return "{x: " + texto(r.x) + ", y: " + texto(r.y) + ", largura: " + texto(r.largura) +
         ", altura: " + texto(r.altura) + "}";
}

std::string texto(const Geometria& g) {
  return "{x: " + texto(g.x) + ", y: " + texto(g.y) + ", largura: " + texto(g.largura) +
         ", altura: " + texto(g.altura) + ", maximizada: " + sim_nao(g.maximizada) +
         ", tela_cheia: " + sim_nao(g.tela_cheia) + ", fator: " + texto(g.fator) + "}";
}

std::string texto(const Medida& m) {
  return "{conteudo: " + texto(m.conteudo) + ", maximizada: " + sim_nao(m.maximizada) +
         ", minimizada: " + sim_nao(m.minimizada) + ", tela_cheia: " + sim_nao(m.tela_cheia) +
         ", area: " + opcional(m.area) + ", fator: " + texto(m.fator) + "}";
}

std::string texto(const Rastro& r) {
  // Of `ultimo` only the rectangle is written: its instant is a steady-clock reading, which says
  // nothing about the time of day.
  return "{firme: " + opcional(r.firme) + ", pendente: " + opcional(r.pendente) +
         ", maximizada: " + sim_nao(r.maximizada) +
         ", ultimo: " + (r.ultimo ? texto(r.ultimo->first) : std::string("nenhum")) + "}";
}

}  // namespace geometria
