#pragma once
// Whether a downloaded package can be installed on this system as it is.
// dpkg neither fetches nor checks what a new package depends on before it
// unpacks it: a release that needs one more library would be left unpacked
// and unconfigured, the program broken. Its Pre-Depends and Depends are read
// from the package and checked against the installed packages before anyone
// is asked for root.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resultado.hpp"

namespace atualizacao {

// One alternative of a relation: "name[:arch] [(op version)]".
struct Relacao {
  std::string nome;
  std::string arquitetura;  // the qualifier after ":", or empty
  std::string operador;     // "<<", "<=", "=", ">=", ">>", or empty
  std::string versao;
  bool operator==(const Relacao&) const = default;
};
// Alternatives, any one of which is enough ("a | b").
using Grupo = std::vector<Relacao>;

// A control paragraph's fields, names in lower case, continuation lines
// joined with their line ends.
std::map<std::string, std::string> ler_campos(std::string_view paragrafo);

// A relation field as a binary package writes it; nothing when it is not
// well formed (an empty group, an unknown operator, a version that does not
// start with a digit, an architecture list or a build profile).
std::optional<std::vector<Grupo>> ler_relacoes(std::string_view campo);

// A group as the control file would write it: "a (>= 1) | b".
std::string texto_do_grupo(const Grupo& g);

// An installed package as dpkg-query reports it (FORMATO_DO_DPKG_QUERY).
struct Instalado {
  std::string nome, arquitetura, multi_arch, versao;
  std::vector<Relacao> fornece;
};

// What dpkg-query is asked to print for each package it knows.
inline constexpr std::string_view FORMATO_DO_DPKG_QUERY =
    "${db:Status-Status}\t${Package}\t${Architecture}\t${Multi-Arch}\t${Version}\t${Provides}\n";

// The packages of that output whose state is "installed": one unpacked but
// not configured, or only remembered for its configuration files, satisfies
// nothing.
std::vector<Instalado> ler_instalados(std::string_view saida);

// Whether version `a` stands in relation `operador` to `b`.
using Comparar = std::function<bool(const std::string& a, const std::string& operador, const std::string& b)>;

// The groups no installed package satisfies, written as in the control file.
// `arquitetura` is the one the package is built for, or the system's own for
// a package of "all".
std::vector<std::string> grupos_em_falta(const std::vector<Grupo>& grupos, const std::vector<Instalado>& instalados,
                                         const std::string& arquitetura, const Comparar& comparar);

// Debian's own order of versions, through dpkg --compare-versions.
bool comparar_com_dpkg(const std::string& a, const std::string& operador, const std::string& b);

// The whole check on a package file: its fields through dpkg-deb, the
// installed packages through dpkg-query. The refusal's text names the
// package's version and what is missing.
platform::Feito conferir_dependencias(const std::string& arquivo);

}  // namespace atualizacao
