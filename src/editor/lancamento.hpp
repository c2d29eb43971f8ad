#pragma once
// Starting the user's editor on a file: the editor for this launch checked
// again against the disk, the program with its arguments and environment,
// and the process, which the host never waits for.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "editor/descoberta.hpp"
#include "editor/identificar.hpp"
#include "editor/registros.hpp"

namespace editor {

enum class ModoDeLancamento { Argv, OpenA, Url };

struct PlanoDeLancamento {
  std::string programa;
  std::vector<std::string> argumentos;
  std::vector<std::pair<std::string, std::string>> definir;
  std::vector<std::string> remover;
  std::optional<std::string> endereco;
  std::optional<std::string> pasta_de_trabalho;
  ModoDeLancamento modo = ModoDeLancamento::Argv;
};

// The editor for one launch: `com` (an Open With choice) looked up by id,
// else the stored editor; then identified again where it lives now and
// checked (extension, absolute and existing path, desktop entry's program,
// neither it nor the program it starts in a folder anyone writes to, not a
// terminal program).
std::variant<EditorEscolhido, ErroEditor> resolver_editor(Estado& e, const std::optional<EditorEscolhido>& armazenado,
                                                          const std::optional<std::string>& com);

// `caminho` and `raiz` are what the editor receives. Of a desktop entry's
// env prefix, the loader's variables (LD_*) and any variable whose value
// points into one of `gravaveis` are left out.
PlanoDeLancamento plano_de_lancamento(const EditorEscolhido& editor, const std::string& caminho, std::uint32_t linha,
                                      const std::optional<std::string>& raiz,
                                      const std::vector<std::string>& gravaveis = pastas_gravaveis_do_sistema());

// The log line, then the process: stdio on /dev/null, a session of its own,
// no descriptor of ours inherited. A thread reaps it when it ends.
std::optional<ErroEditor> lancar(PlanoDeLancamento plano);

// "[editor] {modo} {programa} {argumentos}{endereco}".
std::string linha_de_log(const PlanoDeLancamento& plano);

}  // namespace editor
