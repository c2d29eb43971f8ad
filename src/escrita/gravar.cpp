/*
 * Turns a tab's text into the bytes a file should hold and puts them on disk, answering with the
 * new base or a reason for refusal. An existing file is read under the write lock, its format is
 * derived from the bytes found, and its hash is compared with the tab's base before other refusals
 * are answered. The write quota is taken only after those checks and handed back when the backup
 * or the write fails. A missing file takes a shorter path that encodes in the tab's own format and
 * creates the file exclusively. Both paths end by reading the metadata the page needs for its next
 * save.
 */
#include "escrita/gravar.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "escrita/textos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/ilegivel.hpp"
#include "alcance/leitura.hpp"
#include "alcance/sensivel.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/rotulos.hpp"
#include "escrita/leitura_com_prazo.hpp"
#include "escrita/permissao.hpp"
#include "escrita/substituicao.hpp"
#include "escrita/trava.hpp"
#include "platform/abrir_sem_seguir.hpp"
#include "platform/arquivo_regular.hpp"
#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/utf8.hpp"

namespace escrita {
namespace {

std::string plano(std::string_view c) { return platform::escapar_controles(platform::texto_do_caminho(c)); }

// Other kinds of refusal pass through without a log line.
void logar_sem_mapa(const ErroEscrita& e, const std::string& alvo) {
  if (auto* c = std::get_if<CaractereSemMapa>(&e))
    platform::log_linha("[escrita] " + texto_depurado(c->caractere) + " não existe em " + c->codificacao + ": " + plano(alvo));
}

// Drops the ".0" that a whole double gets when dumped: "1500.0" becomes "1500", while "1500.5"
// stays as it is.
std::string numero_curto(double v) {
  std::string s = framework::Json(v).dump();
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

// The first character of the disk text that the legacy encoding does not give back.
std::string caractere_perdido(const std::string& disco, const std::string& ida_e_volta, const std::string& texto,
                              codificacao::Codificacao c) {
  // Byte offsets differ between the disk's encoding and UTF-8, so the first differing byte is
  // turned into a character count and that count is looked up in the text. If the equal bytes
  // decode to "ab", n is 2 and the third character of the text is the answer.
  std::size_t pos = 0;
  while (pos < disco.size() && pos < ida_e_volta.size() && disco[pos] == ida_e_volta[pos]) ++pos;
  // The common prefix may stop inside a multi-byte character, which then decodes to replacement
  // characters. They are dropped so that only whole characters are counted.
  std::string antes = codificacao::decodificar(std::string_view(disco).substr(0, pos), c).texto;
  while (antes.ends_with(platform::SUBSTITUICAO)) antes.resize(antes.size() - platform::SUBSTITUICAO.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < antes.size();) {
    char32_t cp;
    const std::size_t l = platform::ler_escalar_utf8(std::string_view(antes).substr(i), cp);
    // A byte that starts no valid character counts as one, so the loop always advances. The second
    // loop must step the same way, or the two counts would drift apart.
    i += l ? l : 1;
    ++n;
  }
  for (std::size_t i = 0, k = 0; i < texto.size(); ++k) {
    char32_t cp;
    std::size_t l = platform::ler_escalar_utf8(std::string_view(texto).substr(i), cp);
    if (!l) l = 1;
    if (k == n) return texto.substr(i, l);
    i += l;
  }
  // Reached when the text has no character at that position, for instance when the difference
  // comes after its last one.
  return "?";
}

// Looks the name up inside the already open folder and does not follow a link. On failure the
// outputs are still filled, with time 0 and the number of bytes written as the size, so the caller
// has usable values either way.
platform::Feito metadados_depois(const Lugar& alvo, std::uint64_t escritos, double& modified, std::uint64_t& size) {
  struct stat st {};
  if (::fstatat(alvo.fd(), alvo.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    modified = platform::milissegundos_desde_1970(st.st_mtim);
    size = static_cast<std::uint64_t>(st.st_size);
    return {};
  }
  const std::string erro = falha_do_sistema(errno).texto;
  modified = 0;
  size = escritos;
  return platform::falha(erro);
}

// The write landed: a failed look at its metadata does not make it a failure.
ResultadoEscrita resultado(const Lugar& alvo, std::uint64_t escritos, std::string hash,
                           std::optional<std::string> aviso) {
  ResultadoEscrita r;
  if (auto lidos = metadados_depois(alvo, escritos, r.modified, r.size); !lidos.ok())
    platform::log_linha("[escrita] gravado, mas os metadados não vieram (" + plano(alvo.caminho) +
                        "): " + lidos.erro());
  r.hash = std::move(hash);
  r.aviso = std::move(aviso);
  return r;
}

// What the disk's bytes and the tab's text make, before anything is
// written: the file's format, the bytes to write, or the first refusal in
// the order the checks are made.
struct Preparo {
  // When set, the remaining fields may be unfilled or partial, so it has to be looked at before
  // them.
  std::optional<ErroEscrita> recusa;
  alcance::ContagemDeFins fins;
  FimDeLinha fim = FimDeLinha::lf;
  // The former encoding's name, set only when the save really changes the encoding to UTF-8.
  std::optional<std::string> convertido_de;
  std::string_view novos;
};

// A refusal when the disk's text does not survive its own encoding's round
// trip, so that saving would change what the user did not edit.
std::optional<ErroEscrita> conferir_ida_e_volta(const std::string& bytes, std::string_view texto_do_disco,
                                                const std::string& encoding, codificacao::Codificacao c) {
  // Encoded without a mark, since this check is only reached for encodings other than UTF-8 and
  // UTF-16.
  Bytes volta = codificar(texto_do_disco, encoding, false);
  if (auto* erro = std::get_if<ErroEscrita>(&volta)) return *erro;
  const std::string& b = std::get<std::string>(volta);
  if (b == bytes) return std::nullopt;
  return CaractereSemMapa{caractere_perdido(bytes, b, std::string(texto_do_disco), c), encoding};
}

// `novos` is a view of `texto` or of `armazenamento`.
Preparo preparar(const std::string& bytes, std::string_view texto, const OpcoesEscrita& opcoes,
                 std::string& armazenamento) {
  using codificacao::Codificacao;
  Preparo p;
  const codificacao::Origem origem = codificacao::identificar_bytes(bytes);
  const std::string_view conteudo = std::string_view(bytes).substr(origem.marca);
  const Codificacao c = origem.codificacao;
  // UTF-8's text is its bytes, and a single-byte encoding's breaks and round
  // trip are known from its bytes: only the other encodings are decoded.
  const bool um_byte = codificacao::de_um_byte(c) || c == Codificacao::x_user_defined;
  std::optional<codificacao::Decodificado> decodificado;
  // Stays "igual" for UTF-8, whose bytes are not converted at all.
  codificacao::Volta volta = codificacao::Volta::igual;
  if (um_byte) {
    volta = codificacao::ida_e_volta_um_byte(conteudo, c);
  } else if (!origem.texto_sao_os_bytes) {
    decodificado = codificacao::decodificar(conteudo, c);
    if (decodificado->perda) volta = codificacao::Volta::perda;
  }
  // Tested before the UTF-8 option is considered: converting cannot bring back bytes that did not
  // decode, so the option does not lift this refusal.
  if (volta == codificacao::Volta::perda) {
    p.recusa = DecodePerda{};
    return p;
  }
  p.fins = alcance::contar_fins_de_linha(decodificado ? std::string_view(decodificado->texto) : conteudo);
  // Counts how many kinds of break occur, not how many breaks: 10 LF and 2 CRLF give 2, hence
  // mixed. A file without breaks gives 0 and falls through to LF.
  const int tipos = (p.fins.lf > 0) + (p.fins.crlf > 0) + (p.fins.cr > 0);
  p.fim = tipos > 1 ? FimDeLinha::misto : p.fins.crlf ? FimDeLinha::crlf : p.fins.cr ? FimDeLinha::cr : FimDeLinha::lf;

  std::string encoding(codificacao::nome_canonico(c));
  bool bom = origem.marca > 0;
  // A file already in UTF-8 keeps its mark even with this option, and is not reported as
  // converted.
  if (opcoes.salvar_como_utf8) {
    if (c != Codificacao::utf_8) {
      p.convertido_de = encoding;
      encoding = "UTF-8";
      bom = false;
    }
  } else {
    if (!codificacao::procurar_rotulo(encoding)) {
      p.recusa = Io{CODIFICACAO_DESCONHECIDA.com({encoding})};
      return p;
    }
    // Unicode encodings can hold whatever the text holds, and a single-byte file found equal is
    // already proven. The rest are encoded again and compared with the disk. A single-byte file
    // that came out different is decoded here for the first time, to find which character to name.
    const bool unicode = c == Codificacao::utf_8 || c == Codificacao::utf_16le || c == Codificacao::utf_16be;
    if (!unicode && !(um_byte && volta == codificacao::Volta::igual)) {
      if (!decodificado) decodificado = codificacao::decodificar(conteudo, c);
      if ((p.recusa = conferir_ida_e_volta(bytes, decodificado->texto, encoding, c))) return p;
    }
  }
  auto codificado = codificar_para_disco(texto, encoding, bom, p.fim, armazenamento);
  if (auto* erro = std::get_if<ErroEscrita>(&codificado)) {
    p.recusa = std::move(*erro);
    return p;
  }
  p.novos = std::get<std::string_view>(codificado);
  // The limit on the incoming text does not bound the encoded one: 14,000,000 line feeds are under
  // it, but written as CRLF they take 28,000,000 bytes.
  if (p.novos.size() > TETO_DO_TEXTO) p.recusa = MuitoGrande{};
  return p;
}

}  // namespace

// The "aviso" key is present even without a notice, as null.
framework::Json json(const ResultadoEscrita& r) {
  framework::Json j = framework::Json::object();
  j["modified"] = r.modified;
  j["size"] = r.size;
  j["hash"] = r.hash;
  j["aviso"] = r.aviso ? framework::Json(*r.aviso) : framework::Json(nullptr);
  return j;
}

// The order of the answers matters: conflict, format refusal, nothing to save, mixed breaks,
// read-only, quota. Up to there the disk has only been read; the backup and the write come after.
Gravacao gravar_texto(EstadoEscrita& e, const ConfigBackup& config, const Lugar& lugar, std::string_view texto,
                      const BaseEscrita& base, const OpcoesEscrita& opcoes) {
  const bool pt = config.portugues;
  const std::string& alvo = lugar.caminho;
  if (texto.size() > TETO_DO_TEXTO) return MuitoGrande{};
  // Taken before the read, so that the comparison with the base and the write that relies on it
  // happen under one lock.
  auto trava = travar_gravacao(e, alvo);
  if (auto* erro = std::get_if<ErroEscrita>(&trava)) return *erro;

  Leitura leitura = ler_com_prazo(lugar, e.ganchos);
  if (std::holds_alternative<SemResposta>(leitura)) {
    platform::log_linha("[escrita] leitura passou de " + std::to_string(PRAZO_DE_LEITURA.count()) + " s: " + plano(alvo));
    return Nuvem{};
  }
  if (auto* erro = std::get_if<ErroEscrita>(&leitura)) return *erro;
  const ArquivoLido& lido = std::get<ArquivoLido>(leitura);
  std::string hash_do_disco;
  std::string armazenamento;
  Preparo p;
  {
    // The preparation touches nothing outside memory, so the disk's hash
    // runs beside it; a changed disk is still the first answer.
    std::jthread hashear([&] { hash_do_disco = alcance::sha256_hex(lido.bytes); });
    // The hashing thread joins at the closing brace, even if this call throws. After it, both the
    // hash and the preparation are complete, and the two only read the disk's bytes.
    p = preparar(lido.bytes, texto, opcoes, armazenamento);
  }
  // Only the hash decides. A file whose time changed but whose bytes are the same is no conflict;
  // the base's size and time serve the log line.
  const bool base_vale = hash_do_disco == base.hash;
  if (!base_vale && !opcoes.sobrescrever) {
    platform::log_linha("[escrita] conflito: " + plano(alvo) + " mudou por fora (base " + std::to_string(base.size) +
                        " B, " + numero_curto(base.modified) + " ms; disco " + std::to_string(lido.tamanho) + " B)");
    return Conflito{milissegundos(lido.ultima_escrita), lido.tamanho, hash_do_disco};
  }
  // Overwriting does not skip these refusals; it only skips the conflict answer.
  if (p.recusa) {
    if (std::holds_alternative<DecodePerda>(*p.recusa))
      platform::log_linha("[escrita] recusado: o disco tem bytes que não decodificam (" + plano(alvo) + ")");
    logar_sem_mapa(*p.recusa, alvo);
    return *p.recusa;
  }
  const FimDeLinha fim = p.fim;
  const alcance::ContagemDeFins& fins = p.fins;
  const std::string_view novos = p.novos;
  // The bytes themselves rather than their hashes: as sure, and the new
  // hash is then only needed once the save goes ahead.
  if (novos == lido.bytes) return NadaASalvar{};
  if (fim == FimDeLinha::misto && !opcoes.aceitar_eol_misto) {
    // LF breaks are not counted as changing: 10 LF, 3 CRLF and 1 CR give 4. The sum is made in 64
    // bits and capped, so it cannot wrap in the 32-bit field.
    const std::uint64_t mudam = std::uint64_t{fins.crlf} + fins.cr;
    return EolMisto{fins.lf, fins.crlf, fins.cr, static_cast<std::uint32_t>(std::min<std::uint64_t>(mudam, 4294967295u))};
  }
  // Comes after the equality test, so an unchanged text in a read-only file answers that there is
  // nothing to save.
  if (lido.somente_leitura) return SomenteLeitura{};
  // The last check before work on disk, so earlier refusals use up no quota. From here on, each
  // failure answered below has to give it back.
  if (auto limite = passar_pelo_teto(e, alvo)) {
    platform::log_linha("[escrita] teto: " + plano(alvo) + " — tente em " +
                        std::to_string(std::get<Limite>(*limite).segundos) + " s");
    return *limite;
  }

  // The page's next base; it is made while the bytes go to disk.
  std::string hash_novo;
  // Reads the view into the text or its storage, both of which outlive this thread: declared
  // later, it is joined first on an early return.
  std::jthread hashear_novos([&] { hash_novo = alcance::sha256_hex(novos); });
  std::vector<std::string> avisos;
  std::optional<std::string> copia;
  // Only reached with a stale base when the user chose to overwrite. The disk's version is copied
  // before anything replaces it, and a failed copy stops the save.
  if (!base_vale) {
    auto b = criar_backup(config, alvo, lido.bytes);
    if (auto* f = std::get_if<FalhaDeArquivo>(&b)) {
      devolver_teto(e, alvo);
      platform::log_linha("[escrita] backup do Sobrescrever falhou: " + f->texto);
      return Io{GUARDAR_FALHOU.com({f->texto})};
    }
    copia = std::get<std::optional<std::string>>(b);
    if (copia) {
      avisos.push_back((pt ? "A versão do disco foi guardada em " : "The disk version was saved at ") +
                       platform::texto_do_caminho(*copia));
    } else if (config.sensivel || alcance::arquivo_sensivel(alvo)) {
      // Sensitivity is tested on the resolved path as well as taken from the configuration, which
      // `salvar` fills from the path as asked. Either one is enough to explain the absent copy.
      avisos.push_back(pt ? "Nenhuma cópia da versão do disco foi guardada: arquivos deste tipo (chaves, credenciais) "
                            "nunca têm cópia"
                          : "No copy of the disk version was kept: files of this kind (keys, credentials) never get one");
    }
  }
  if (p.convertido_de)
    avisos.push_back((pt ? "O arquivo passa a ser UTF-8 (era " : "The file is now UTF-8 (was ") + *p.convertido_de + ")");

  // Gets what was read along with its hash, so the write can be tied to the version the decision
  // was made on.
  Substituicao s = gravar_com_releitura(e.ganchos, lugar, novos, lido, config, lido.bytes, copia, hash_do_disco);
  if (auto* erro = std::get_if<ErroEscrita>(&s)) {
    devolver_teto(e, alvo);
    platform::log_linha("[escrita] gravação falhou (" + plano(alvo) + "): " + depuracao(*erro));
    return *erro;
  }
  // This outcome is still a success, so it only adds a notice.
  if (std::get<ComoGravou>(s) == ComoGravou::sem_pasta)
    avisos.push_back(pt ? "Salvo sem cópia de segurança: a pasta não permite criar arquivos"
                        : "Saved without a backup: the folder does not allow creating files");
  std::optional<std::string> aviso;
  for (const auto& a : avisos) aviso = aviso ? *aviso + "\n" + a : a;
  // The hash may still be in the making; it must be finished before it is moved into the result.
  hashear_novos.join();
  ResultadoEscrita r = resultado(lugar, novos.size(), std::move(hash_novo), std::move(aviso));
  platform::log_linha("[escrita] " + plano(alvo) + " " + std::to_string(novos.size()) + " bytes");
  return r;
}

// `sessoes` maps a path's key to the label of the window editing it. No error means the recreate
// may go on.
std::optional<ErroEscrita> conferir_recriacao(const std::map<std::string, std::string>& sessoes,
                                              const std::string& alvo, const std::string& lexico,
                                              const std::string& rotulo) {
  // Differing forms mean that the path asked for leads elsewhere, so a new file would appear in a
  // place the page did not name.
  if (!platform::mesmo_caminho(alvo, lexico)) {
    platform::log_linha("[escrita] recriar recusado: " + plano(alvo) + " (kernel) ≠ " + plano(lexico) + " (lexical)");
    return ForaDaCerca{};
  }
  auto it = sessoes.find(chave_de_caminho(alvo));
  if (it != sessoes.end() && it->second == rotulo) return std::nullopt;
  // Claimed by another window, whose label goes into the answer; with no claim at all, the file is
  // simply reported as gone.
  if (it != sessoes.end()) return JaEmEdicao{it->second};
  platform::log_linha("[escrita] recriar recusado: " + plano(alvo) + " não estava em edição nesta janela");
  return ArquivoSumiu{};
}

// There is no disk version to compare with, so no base is taken. Encoding comes before the lock
// and the quota, so a text that cannot be encoded or is too large costs neither.
Gravacao recriar_arquivo(EstadoEscrita& e, const Lugar& lugar, std::string_view texto, const FormatoAba& formato) {
  const std::string& alvo = lugar.caminho;
  if (texto.size() > TETO_DO_TEXTO) return MuitoGrande{};
  Bytes codificado = codificar_para_disco(texto, formato.encoding, formato.bom, formato.eol);
  if (auto* erro = std::get_if<ErroEscrita>(&codificado)) return *erro;
  const std::string& novos = std::get<std::string>(codificado);
  if (novos.size() > TETO_DO_TEXTO) return MuitoGrande{};
  auto trava = travar_gravacao(e, alvo);
  if (auto* erro = std::get_if<ErroEscrita>(&trava)) return *erro;
  if (auto limite = passar_pelo_teto(e, alvo)) return *limite;
  if (auto falha = gravar_arquivo_novo(e.ganchos, lugar, novos)) {
    devolver_teto(e, alvo);
    // Something took the name after the caller found it missing. It is left untouched, and the
    // page gets a conflict built from a fresh read, or that read's own error.
    if (falha->codigo == EEXIST) {
      platform::log_linha("[escrita] recriar: o arquivo voltou antes da gravação (" + plano(alvo) + ")");
      return conflito_do_disco(lugar, e.ganchos);
    }
    platform::log_linha("[escrita] recriar falhou (" + plano(alvo) + "): " + falha->texto);
    return erro_de_arquivo(*falha);
  }
  ResultadoEscrita r = resultado(lugar, novos.size(), alcance::sha256_hex(novos), std::nullopt);
  platform::log_linha("[escrita] recriado " + plano(alvo) + " " + std::to_string(novos.size()) + " bytes");
  return r;
}

Gravacao salvar(framework::App& app, const std::string& rotulo, const std::string& path, std::string_view texto,
                const BaseEscrita& base, const OpcoesEscrita& opcoes) {
  EstadoEscrita* e = &app.exigir<EstadoEscrita>();
  // Only a request carrying a recreate format may get a place whose file is missing; otherwise a
  // missing file ends in the error below.
  alcance::LugarNaCerca aberto = alcance::abrir_lugar_na_cerca(path, alcance::raizes_de(app), opcoes.recriar.has_value());
  if (std::holds_alternative<alcance::Recusado>(aberto)) return ForaDaCerca{};
  if (auto* falta = std::get_if<alcance::Inalcancavel>(&aberto)) return sem_arquivo(path, falta->erro);
  // Read now because the opened place is moved into `lugar` further down.
  const bool existe = std::get<alcance::LugarAberto>(aberto).existe;
  // A name whose bytes the page never had is not gone: recreating it would
  // make a second file named with its text.
  if (!existe)
    if (auto t = alcance::recusa_de_nome_ilegivel(path)) return Io{*t};
  const Lugar lugar = lugar_de(std::move(std::get<alcance::LugarAberto>(aberto)));
  const std::string& alvo = lugar.caminho;
  if (auto recusa = conferir_permissao(app, e, alvo)) return *recusa;
  if (auto outra = outra_janela_editando(*e, alvo, rotulo)) return JaEmEdicao{*outra};
  if (!existe) {
    {
      // The claims are locked for the check alone and released before the file is created, so slow
      // disk work does not hold them.
      std::lock_guard lk(e->edicoes.trava);
      if (auto recusa = conferir_recriacao(e->edicoes.dados, alvo, platform::normalizar_lexico(path), rotulo))
        return *recusa;
    }
    // Relies on a missing file having been accepted only when this option is set.
    FormatoAba formato = *opcoes.recriar;
    // The answer to a text the tab's encoding cannot hold, as for a save.
    if (opcoes.salvar_como_utf8) {
      formato.encoding = "UTF-8";
      formato.bom = false;
    }
    return recriar_arquivo(*e, lugar, texto, formato);
  }
  // Also taken when a recreate was asked but the file exists: the format sent is then ignored and
  // the usual comparison with the base applies.
  ConfigBackup config{pasta_de_backup(), alcance::arquivo_sensivel(path), platform::idioma_eh_portugues()};
  return gravar_texto(*e, config, lugar, texto, base, opcoes);
}

}  // namespace escrita
