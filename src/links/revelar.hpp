#pragma once
// Showing a file or folder selected in the file manager.
#include <optional>
#include <string>

#include "alcance/raizes.hpp"
#include "platform/entregar.hpp"

namespace links {

// The backups folder: "backup" in the per-user data folder.
std::optional<std::string> pasta_de_backup();

// Done once the file manager was asked; else the refusal or its text.
// The backups folder itself is the one path shown without the fence (it is
// the program's own, not the user's), created first when missing.
// A failure known only after that goes to `falhou_depois`.
platform::Feito revelar_caminho(const std::string& caminho, alcance::RaizesPermitidas& raizes,
                                platform::Entregador& desktop, platform::Entregador::FalhaDepois falhou_depois = {});

}  // namespace links
