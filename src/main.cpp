#include "ui/inicio.hpp"

int main(int argc, char** argv) { return app_lib::iniciar_app(argc, argv); }
