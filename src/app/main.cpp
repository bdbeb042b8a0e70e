// The game binary: everything lives in the libraries; see app/GameApp.h.
#include "app/GameApp.h"

int main(int argc, char** argv) { return vantry::app::RunGame(argc, argv); }
