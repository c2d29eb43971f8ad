/*
 * Answers the page's request for the system-side preferences with one JSON object that joins
 * stored preferences to facts worked out at call time. Whether the program opens at login is such
 * a fact: the Exec line of the autostart entry and the path of the running executable are fetched
 * separately, and abre_no_login compares them.
 */
#include "lib/preferencias_do_sistema.hpp"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "lib/textos.hpp"
#include "alcance/escrita_negada.hpp"
#include "configuracao/configuracao.hpp"
#include "escrita/backup.hpp"
#include "platform/caminhos.hpp"
#include "platform/dados.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/texto_do_caminho.hpp"
#include "prefs/prefs.hpp"

namespace lib::preferencias_do_sistema {
namespace {

using despacho::Argumentos;
using despacho::Forma;
using despacho::Resultado;
using despacho::TipoDeErro;
using framework::Json;

std::optional<std::string> executavel() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // readlink adds no terminator and cuts a long path without an error, so a result that fills the
  // buffer counts as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<std::string> pasta_de_configuracao() {
  // An empty or relative XDG_CONFIG_HOME is passed over, and ".config" in the home folder is used.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return std::string(x);
  if (auto casa = platform::pasta_pessoal()) return platform::juntar_caminho(*casa, ".config");
  return std::nullopt;
}

// The Exec line of the autostart entry, when there is one. Read like a data
// file: a FIFO or device put in its place must not stall the call.
std::optional<std::string> exec_da_entrada() {
  const auto pasta = pasta_de_configuracao();
  if (!pasta) return std::nullopt;
  const auto texto = platform::ler_arquivo_de_dados(platform::juntar_caminho(
      platform::juntar_caminho(*pasta, "autostart"), std::string(configuracao::IDENTIFICADOR) + ".desktop"));
  if (!texto) return std::nullopt;
  std::istringstream linhas(*texto);
  std::string linha;
  // The first line beginning exactly with "Exec=" wins, whatever group of the file it stands in;
  // substr(5) drops those five characters.
  while (std::getline(linhas, linha))
    if (linha.rfind("Exec=", 0) == 0) return linha.substr(5);
  return std::nullopt;
}

std::string aparado_em_minusculas(std::string s) {
  // isspace and tolower are undefined for negative values, hence the casts to unsigned char for
  // bytes above 127.
  const auto branco = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && branco(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && branco(static_cast<unsigned char>(s[i]))) ++i;
  s.erase(0, i);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Resultado kl_get_system_prefs(const framework::Chamada& c, const Argumentos&) {
  const prefs::Prefs p = prefs::ler(c.app->exigir<prefs::Estado>());
  Json o = Json::object();
  o["dock"] = p.manter_no_dock;
  o["barra"] = p.manter_na_barra;
  o["login"] = abre_no_login(exec_da_entrada(), executavel());
  o["login_minimizado"] = p.abrir_minimizado_no_login;
  o["editor"] = prefs::json_do_editor(p.editor);
  o["editor_perguntar"] = p.editor_perguntar;
  o["abrir_projeto"] = p.abrir_projeto;
  o["editar_habilitado"] = p.editar_habilitado;
  o["edicao_disponivel"] = true;
  o["escrita_negados"] = alcance::padroes_negados();
  const auto backup = escrita::pasta_de_backup();
  // null tells the page that there is no backup folder, which an empty text would not make plain.
  o["pasta_backup"] = backup ? Json(platform::texto_do_caminho(*backup)) : Json(nullptr);
  return despacho::sucesso(std::move(o));
}

}  // namespace

bool abre_no_login(const std::optional<std::string>& entrada, const std::optional<std::string>& exe) {
  if (!entrada || aparado_em_minusculas(*entrada).empty()) return false;
  // Without the program's own path there is nothing to compare with, so an entry that is not blank
  // counts as on.
  if (!exe) return true;
  // For /opt/kl the entry must read "/opt/kl" --kl-login, quotes included. Letter case and outer
  // blanks are ignored, but another path or a missing option gives false.
  return aparado_em_minusculas(*entrada) == aparado_em_minusculas("\"" + *exe + "\" --kl-login");
}

const std::vector<despacho::Comando>& comandos() {
  static const std::vector<despacho::Comando> v = {
      {"kl_get_system_prefs", Forma::Imediato, TipoDeErro::Texto, kl_get_system_prefs},
  };
  return v;
}

}  // namespace lib::preferencias_do_sistema
