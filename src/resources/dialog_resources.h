// The program's dialog templates, free of any toolkit so that tests can build
// the same dialogs the desktop program shows.
#pragma once

namespace vantry {

// Registers every dialog template of the program (once).
void RegisterDialogTemplates();

}  // namespace vantry
