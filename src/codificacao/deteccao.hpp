#pragma once
// The statistical guess for bytes that are neither marked nor valid UTF-8.
// uchardet does the scoring; its answer is mapped onto the fixed list of
// encodings a guess may answer.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "codificacao/codificacoes.hpp"

namespace codificacao {

// What a guess may answer: UTF-8, the Japanese, Korean and Chinese legacy
// encodings, the Windows code pages, seven ISO 8859 parts, KOI8-U and IBM866.
std::span<const Codificacao> candidatas_do_palpite();

// The candidate for a charset name as uchardet reports it. Names of encodings
// outside the list map to the nearest candidate of the same script; an empty
// or unknown name maps to windows-1252, the answer when nothing is recognised.
Codificacao candidata_para(std::string_view nome_do_detector);

// Above this size the detector sees a sample of the buffer instead of all of
// it: uchardet scores single-byte text at roughly 10 MB/s, so a 25 MiB file
// would otherwise spend seconds here.
inline constexpr std::size_t LIMITE_DO_DETECTOR = 512 * 1024;

// The bytes the detector is fed. Up to LIMITE_DO_DETECTOR the whole buffer;
// above it, the lines (at most a few hundred bytes around each byte that is
// not ASCII, or that is ESC) that carry what tells encodings apart, in file
// order, up to about that size. The spot where `primeiro_erro_utf8` (the
// offset of the first ill-formed UTF-8) lies always comes first, so that the
// detector sees the buffer is not UTF-8 even when that spot is far in.
std::string_view amostra_para_o_detector(std::string_view bytes, std::size_t primeiro_erro_utf8,
                                         std::string& armazenamento);

// The guess for a buffer that is not valid UTF-8.
Codificacao adivinhar_codificacao(std::string_view bytes, std::size_t primeiro_erro_utf8);

}  // namespace codificacao
