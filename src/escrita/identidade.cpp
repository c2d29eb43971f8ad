/*
 * Builds the textual forms of a file's identity and reads that identity from a path, through one
 * descriptor.
 */
#include "escrita/identidade.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "platform/descritor.hpp"

namespace escrita {

std::string texto_da_identidade(const IdentidadeLida& id) {
  return "IdentidadeLida { tamanho: " + std::to_string(id.tamanho) + ", escrita: " + std::to_string(id.escrita) +
         ", criacao: " + std::to_string(id.criacao) + ", volume: " + std::to_string(id.volume) +
         ", indice: " + std::to_string(id.indice) + ", ligacoes: " + std::to_string(id.ligacoes) + " }";
}

std::string texto_do_id(std::uint64_t volume, std::uint64_t indice) {
  char b[48];
  // Zero padding fixes the length at 41 characters, which fits the buffer with its terminator:
  // volume 1 and index 255 give "vol:0000000000000001/idx:00000000000000ff".
  std::snprintf(b, sizeof b, "vol:%016" PRIx64 "/idx:%016" PRIx64, volume, indice);
  return b;
}

std::optional<IdDoArquivo> ler_identidade(const std::string& caminho) {
  // O_PATH: a FIFO or a device is named, never opened by its driver.
  platform::Descritor fd(::open(caminho.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return std::nullopt;
  auto id = platform::identidade_do_descritor(fd.get());
  if (!id.ok()) return std::nullopt;
  const platform::Identidade& lida = id.valor();
  struct stat st {};
  // Asks the same descriptor, so the type belongs to the file just identified even if the path has
  // since been replaced.
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return IdDoArquivo{texto_do_id(lida.volume, lida.indice), lida.ligacoes};
}

}  // namespace escrita
