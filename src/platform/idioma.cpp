#include "platform/idioma.hpp"

#include <glib.h>

namespace platform {

bool primeiro_idioma_eh_portugues(const std::vector<std::string>& nomes) {
  for (const std::string& nome : nomes) {
    if (nome.empty()) continue;
    // Language names are ASCII; only the letters P and T matter here.
    auto minusculo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return nome.size() >= 2 && minusculo(nome[0]) == 'p' && minusculo(nome[1]) == 't';
  }
  return false;
}

bool idioma_eh_portugues() {
  std::vector<std::string> nomes;
  // glib derives the list from LANGUAGE, LC_ALL, LC_MESSAGES and LANG each
  // time they change; the strings belong to glib.
  if (const gchar* const* lista = g_get_language_names()) {
    for (; *lista != nullptr; ++lista) nomes.emplace_back(*lista);
  }
  return primeiro_idioma_eh_portugues(nomes);
}

std::string Frase::com(std::initializer_list<std::string_view> valores) const {
  return com(valores, idioma_eh_portugues());
}

std::string Frase::com(std::initializer_list<std::string_view> valores, bool portugues) const {
  const std::string_view modelo = em(portugues);
  std::string r;
  r.reserve(modelo.size() + 64);
  auto valor = valores.begin();
  std::size_t de = 0;
  // A value is copied as it is: a "{}" inside it is not a placeholder.
  for (std::size_t p = modelo.find("{}"); p != std::string_view::npos; p = modelo.find("{}", de)) {
    r.append(modelo, de, p - de);
    if (valor != valores.end()) r += *valor++;
    de = p + 2;
  }
  r.append(modelo, de);
  return r;
}

}  // namespace platform
