// Compiled into the VST3 and LV2 bundles only: the window-manager atoms held
// from the moment a host loads a bundle, before the framework's message
// thread opens its own connection to the display at the first instance,
// until the host unloads it.
#include "plugin/WindowManagerAtoms.h"

namespace
{
const WindowManagerAtoms atomsWhileLoaded { false };
} // namespace
