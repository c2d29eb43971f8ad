#pragma once

namespace ui {

// Builds the application and runs its event loop; answers the exit code.
int iniciar_app(int argc, char** argv);

}  // namespace ui
