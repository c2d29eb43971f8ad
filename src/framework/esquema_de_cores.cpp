#include "framework/esquema_de_cores.hpp"

namespace framework {

namespace {

bool igual_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto minuscula = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  }
  return true;
}

}  // namespace

bool tema_escuro(std::string_view nome) {
  // The first part is the theme's own name, whatever it says.
  auto p = nome.find('-');
  while (p != std::string_view::npos) {
    const auto fim = nome.find('-', p + 1);
    const auto parte = nome.substr(p + 1, fim == std::string_view::npos ? std::string_view::npos : fim - p - 1);
    if (igual_sem_caixa(parte, "dark")) return true;
    p = fim;
  }
  return false;
}

bool esquema_escuro(const SinaisDoEsquema& s) {
  if (s.portal == 1u) return true;
  // GTK reads its theme so: the variable, when set, instead of both settings.
  if (s.tema_do_ambiente && !s.tema_do_ambiente->empty()) {
    const std::string_view t = *s.tema_do_ambiente;
    const auto dois_pontos = t.find(':');
    if (dois_pontos != std::string_view::npos && igual_sem_caixa(t.substr(dois_pontos + 1), "dark")) return true;
    return tema_escuro(t.substr(0, dois_pontos));
  }
  return s.prefere_escuro || tema_escuro(s.tema);
}

}  // namespace framework
