/*
 * Turns start at login on and off by writing, reading and deleting one desktop entry. Writing
 * builds the Exec value in layers (quotes, doubled percent signs, string escapes), and reading
 * undoes them to recover the arguments. Both switches first ask examinar what lies at the path,
 * and its verdict decides whether the file may be replaced or removed. The path of the running
 * program is read once and kept, and the comparisons rest on it.
 */
#include "login/entrada.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "login/textos.hpp"
#include "platform/caminhos.hpp"
#include "platform/dados.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/utf8.hpp"
#include "platform/valor_desktop.hpp"

namespace login {
namespace {

constexpr std::string_view GRUPO = "[Desktop Entry]";

// Steps from one sequence to the next by the length the check reports, and stops at the first bad
// one. Empty text passes.
bool eh_utf8(std::string_view t) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  for (std::size_t i = 0; i < t.size();) {
    const auto s = platform::examinar_utf8(p + i, t.size() - i);
    if (!s.valida) return false;
    i += s.comprimento;
  }
  return true;
}

// A value as the file holds it: the escapes of string values.
std::string escapar_valor(std::string_view v) {
  std::string r;
  // One pass over the input, so a backslash added here is not escaped a second time.
  for (char c : v) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default: r += c;
    }
  }
  return r;
}

// Exec's own quoting, after the string escapes are undone. A quote left
// open makes the whole line unusable, as desktops treat it.
std::vector<std::string> dividir_exec(std::string_view s) {
  std::vector<std::string> args;
  std::string atual;
  // Tells an empty argument from none: a "" b gives three arguments, the middle one empty, while
  // several spaces in a row add nothing.
  bool em_argumento = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (em_argumento) args.push_back(std::move(atual));
      // After the move the string's content is unspecified; clearing it makes it fit for the next
      // argument.
      atual.clear();
      em_argumento = false;
      ++i;
    } else if (c == '"') {
      em_argumento = true;
      for (++i;; ++i) {
        if (i >= s.size()) return {};
        if (s[i] == '"') break;
        // Inside quotes a backslash disappears only before one of these four characters; before
        // another it stays as text. The skipped character is followed by the one added below, so
        // an escaped quote does not end the argument.
        if (s[i] == '\\' && i + 1 < s.size() && std::string_view("\"`$\\").find(s[i + 1]) != std::string_view::npos)
          ++i;
        else if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%')
          ++i;
        atual += s[i];
      }
      ++i;
    } else if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
      // Only a doubled percent sign is reduced. A single one, as in %u, falls to the last branch
      // and stays in the argument as written.
      em_argumento = true;
      atual += '%';
      i += 2;
    } else {
      em_argumento = true;
      atual += c;
      ++i;
    }
  }
  // The last argument has no separator after it to push it.
  if (em_argumento) args.push_back(std::move(atual));
  return args;
}

// Answers a view into the same text, so it lives no longer than that text. Dropping a final \r
// lets a file with CRLF line ends read like any other.
std::string_view aparar(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view nome_final(std::string_view caminho) {
  const auto barra = caminho.rfind('/');
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

// Starts at 1 because argument 0 is the program itself.
bool tem_argumento_de_login(const Entrada& e) {
  for (std::size_t i = 1; i < e.comando.size(); ++i)
    if (e.comando[i] == ARGUMENTO_DE_LOGIN) return true;
  return false;
}

std::string citado(const std::string& caminho) { return platform::texto_do_caminho(caminho); }

}  // namespace

const Programa& programa() {
  // Runs once, at the first call, and a failure is kept as well: later calls answer the same errno
  // without asking again.
  static const Programa p = [] {
    Programa r;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n < 0) r.erro = errno;
    else if (static_cast<std::size_t>(n) >= sizeof buf) r.erro = ENAMETOOLONG;
    else r.caminho = std::string(buf, static_cast<std::size_t>(n));
    return r;
  }();
  return p;
}

std::optional<std::string> caminho_da_entrada(std::string_view identificador) {
  std::string pasta;
  // An empty value fails the slash test as well and falls back to the home folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
    pasta = x;
  } else if (auto casa = platform::pasta_pessoal()) {
    pasta = platform::juntar_caminho(*casa, ".config");
  } else {
    return std::nullopt;
  }
  return platform::juntar_caminho(platform::juntar_caminho(pasta, "autostart"),
                                  std::string(identificador) + ".desktop");
}

// The order of the layers matters, since ler_entrada undoes them from the outside in. For
// /opt/a$b%c the quoting gives "/opt/a\$b%c" --kl-login, the next step makes the percent sign %%,
// and the string escape doubles the backslash: "/opt/a\\$b%%c" --kl-login.
std::optional<std::string> exec_para(std::string_view programa) {
  if (!eh_utf8(programa)) return std::nullopt;
  std::string linha = "\"";
  for (char c : programa) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') linha += '\\';
    linha += c;
  }
  linha += "\" ";
  linha += ARGUMENTO_DE_LOGIN;
  std::string sem_codigos;
  for (char c : linha) {
    sem_codigos += c;
    if (c == '%') sem_codigos += '%';
  }
  return escapar_valor(sem_codigos);
}

// The name gets only the string escapes: it is not a command, so Exec's quoting and percent signs
// do not apply. A line break in it becomes \n and cannot start a new key.
std::optional<std::string> texto_da_entrada(std::string_view programa, std::string_view nome) {
  auto exec = exec_para(programa);
  if (!exec) return std::nullopt;
  std::string t(GRUPO);
  t += "\nType=Application\nName=" + escapar_valor(nome) + "\nExec=" + *exec +
       "\nX-GNOME-Autostart-enabled=true\n";
  return t;
}

Entrada ler_entrada(std::string_view texto) {
  Entrada e;
  bool no_grupo = false, viu_exec = false, viu_hidden = false, viu_ligado = false;
  while (!texto.empty()) {
    const auto fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    // The last line may lack a line break. Then npos + 1 would wrap to 0 and the same text would
    // be read again without end, hence the separate case.
    texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
    linha = aparar(linha);
    if (linha.empty() || linha.front() == '#') continue;
    if (linha.front() == '[') {
      // Another group header turns this off again, so an Exec that belongs to a later group is not
      // taken for the entry's own.
      no_grupo = linha == GRUPO;
      continue;
    }
    if (!no_grupo) continue;
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view chave = aparar(linha.substr(0, igual));
    // Trimmed before the escapes are undone, so white space written as an escape at either end of
    // the value is kept.
    const std::string valor = platform::desescapar_valor_desktop(aparar(linha.substr(igual + 1)));
    // A key given twice is a broken file; the first one counts.
    if (chave == "Exec" && !viu_exec) {
      viu_exec = true;
      e.comando = dividir_exec(valor);
    } else if (chave == "Hidden" && !viu_hidden) {
      viu_hidden = true;
      e.escondida = valor == "true";
    } else if (chave == "X-GNOME-Autostart-enabled" && !viu_ligado) {
      viu_ligado = true;
      e.desligada = valor == "false";
    }
  }
  return e;
}

// The first argument must equal the path byte for byte. A bare program name, or another path that
// leads to the same file through a link, does not match.
bool liga_no_login(const Entrada& e, std::string_view programa) {
  return !e.escondida && !e.desligada && !e.comando.empty() && e.comando[0] == programa;
}

// Answers two separate questions: whose file it is, and whether it starts something at login. An
// entry can be someone else's and still be on.
Estado examinar(const std::string& caminho, const std::optional<std::string>& programa) {
  Estado r;
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) {
    // Only these two errors prove that nothing is there. After any other, such as a denied folder,
    // the path counts as someone else's, so ligar does not write over what it could not see.
    if (errno != ENOENT && errno != ENOTDIR) r.situacao = Situacao::Alheia;
    return r;
  }
  // From here on the verdict is someone else's until proved otherwise; each early return below
  // thus leaves the file protected from both switches.
  r.situacao = Situacao::Alheia;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return r;
  // Read like any data file: through a link, never from a FIFO, and never
  // past a desktop entry's ceiling (a larger one is someone else's).
  const auto texto = platform::ler_arquivo_de_dados(caminho, platform::TETO_DE_ENTRADA_DESKTOP);
  if (!texto) return r;
  const Entrada e = ler_entrada(*texto);
  if (!programa) {
    // Nothing to compare with: an entry that runs anything at login counts.
    r.ligado = !e.escondida && !e.desligada && !e.comando.empty();
    // With no path to compare, the login flag is the only sign of a copy, and it is enough for
    // desligar to remove the file.
    if (S_ISREG(st.st_mode) && tem_argumento_de_login(e)) r.situacao = Situacao::Copia;
    return r;
  }
  // Judged before the file type: a link whose target starts this program is on, yet stays someone
  // else's.
  r.ligado = liga_no_login(e, *programa);
  if (!S_ISREG(st.st_mode) || e.comando.empty()) return r;
  // With the program at /new/app, an Exec of /old/app with the login flag is a copy; without the
  // flag it is someone else's, though the names agree.
  if (e.comando[0] == *programa) r.situacao = Situacao::Nossa;
  else if (nome_final(e.comando[0]) == nome_final(*programa) && tem_argumento_de_login(e)) r.situacao = Situacao::Copia;
  return r;
}

platform::Feito ligar(const std::string& caminho, const Programa& programa, std::string_view nome,
                      const platform::ChamadasDoSistema& chamadas) {
  if (!programa.caminho) return platform::falha(SEM_EXECUTAVEL.com({platform::texto_do_sistema(programa.erro)}));
  const auto texto = texto_da_entrada(*programa.caminho, nome);
  if (!texto) return platform::falha(RECUSOU_LIGAR.com({platform::texto_do_sistema(EILSEQ)}));
  // Comes before the folder is created, so a refusal leaves the disk as it was.
  if (examinar(caminho, programa.caminho).situacao == Situacao::Alheia)
    return platform::falha(NAO_E_NOSSA.com({citado(caminho)}));
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(caminho).parent_path(), ec);
  if (ec) return platform::falha(RECUSOU_LIGAR.com({platform::texto_do_sistema(ec.value())}));
  if (auto erro = platform::gravar_atomico(caminho, *texto, chamadas))
    return platform::falha(RECUSOU_LIGAR.com({erro->texto}));
  return {};
}

platform::Feito ligar(const std::string& caminho, const Programa& programa, std::string_view nome) {
  return ligar(caminho, programa, nome, platform::chamadas_reais());
}

// Can work without the program's path: examinar then recognises an entry by its login flag alone.
platform::Feito desligar(const std::string& caminho, const Programa& programa,
                         const platform::ChamadasDoSistema& chamadas) {
  const Estado e = examinar(caminho, programa.caminho);
  switch (e.situacao) {
    case Situacao::Ausente:
      return {};
    case Situacao::Alheia:
      // Someone else's file that starts us all the same stays: saying it
      // was turned off would be untrue.
      if (e.ligado) return platform::falha(NAO_E_NOSSA.com({citado(caminho)}));
      // Someone else's file that starts nothing here already is the state asked for, so this is a
      // success.
      return {};
    case Situacao::Nossa:
    case Situacao::Copia:
      break;
  }
  // A file that vanished after the look above is as good as deleted.
  if (chamadas.apagar(caminho.c_str()) != 0 && errno != ENOENT)
    return platform::falha(RECUSOU_DESLIGAR.com({platform::texto_do_sistema(errno)}));
  return {};
}

platform::Feito desligar(const std::string& caminho, const Programa& programa) {
  return desligar(caminho, programa, platform::chamadas_reais());
}

}  // namespace login
