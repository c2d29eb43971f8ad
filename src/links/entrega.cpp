/*
 * Decides whether a file may go to the desktop's default app, and hands it over. tipo_entregavel
 * judges the file on disk and its extension, caminho_entregavel the form of the path.
 * entregar_ao_sistema applies only the second, so its caller has to run tipo_entregavel first.
 */
#include "links/entrega.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "links/textos.hpp"
#include "platform/caminho.hpp"
#include "alcance/leitura.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/entregar.hpp"

namespace links {

// Entries are lower case and without a dot, because the search compares them exactly with what
// extensao returns. The size is repeated in the header, so adding an entry means changing both.
const std::array<std::string_view, 81> LISTA_ENTREGAVEL{
    // documents
    "pdf", "txt", "rtf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp", "odg", "pages", "numbers",
    "key", "epub", "mobi", "djvu", "xps", "oxps",
    // images
    "png", "jpg", "jpeg", "gif", "webp", "avif", "bmp", "ico", "icns", "heic", "heif", "tiff", "tif", "psd", "svg",
    "jxl", "dng", "cr2", "cr3", "nef", "arw", "raf", "orf",
    // audio
    "mp3", "wav", "flac", "aac", "ogg", "oga", "opus", "m4a", "aif", "aiff", "wma", "mid", "midi",
    // video
    "mp4", "m4v", "mov", "avi", "mkv", "webm", "wmv", "mpg", "mpeg", "3gp", "ogv",
    // fonts
    "ttf", "otf", "woff", "woff2",
    // archives
    "zip", "tar", "gz", "tgz", "bz2", "xz", "zst", "7z", "rar"};

namespace {

// "Foto.PNG. " gives "png": trailing dots and spaces go first, then the text after the last dot is
// lower-cased, ASCII letters only. "a.tar.gz" gives "gz"; ".pdf", a name without a dot and one
// with a colon give nothing.
std::optional<std::string> extensao(std::string_view caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  if (c.nomes.empty()) return std::nullopt;
  std::string_view nome = c.nomes.back();
  while (!nome.empty() && (nome.back() == '.' || nome.back() == ' ')) nome.remove_suffix(1);
  if (nome.empty() || nome.find(':') != std::string_view::npos) return std::nullopt;
  const auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos || ponto == 0) return std::nullopt;
  std::string e(nome.substr(ponto + 1));
  for (char& ch : e)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return e;
}

}  // namespace

std::optional<std::string> tipo_entregavel(const std::string& caminho) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes; a folder, a device or a
  // missing path is refused.
  if (::stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string(alcance::NAO_APONTA_PARA_ARQUIVO);
  const auto e = extensao(caminho);
  if (!e) return std::string(SEM_EXTENSAO);
  if (std::find(LISTA_ENTREGAVEL.begin(), LISTA_ENTREGAVEL.end(), *e) == LISTA_ENTREGAVEL.end())
    return TIPO_NAO_ENTREGAVEL.com({platform::texto_do_caminho(*e)});
  return std::nullopt;
}

std::optional<std::string> caminho_entregavel(std::string_view caminho) {
  if (!caminho.starts_with('/')) return std::nullopt;
  return std::string(caminho);
}

platform::Feito entregar_ao_sistema(const std::string& caminho, platform::Entregador& desktop) {
  const auto simples = caminho_entregavel(caminho);
  if (!simples) return platform::falha(std::string(NAO_ENTREGAVEL));
  return desktop.abrir_com_app_padrao(*simples);
}

platform::Entregador& desktop_de(const framework::App& app) {
  return app.exigir<platform::Entregador>();
}

}  // namespace links
