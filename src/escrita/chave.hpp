#pragma once
// The document key: 16 hexadecimal digits naming a document's files kept
// outside it (its marks, its draft, its backup copies), recomputed from the
// path whenever it is needed.
#include <string>
#include <string_view>

namespace escrita {

// The first 16 lower-case hexadecimal digits of the SHA-256 of the path's
// text (bytes that are not UTF-8 as U+FFFD). Callers pass the normalised path.
std::string chave_do_documento(std::string_view caminho);

// `pasta`/<key>.json.
std::string arquivo_do_documento(std::string_view pasta, std::string_view caminho);

}  // namespace escrita
