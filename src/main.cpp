/*
 * Hands the command line to the interface and returns its result.
 */
#include "ui/inicio.hpp"

int main(int argc, char** argv) { return ui::iniciar_app(argc, argv); }
