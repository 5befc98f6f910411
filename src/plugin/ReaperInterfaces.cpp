// The identifiers' FUID objects, defined once for the whole plug-in.
#include "plugin/ReaperInterfaces.h"

namespace reaper
{
DEF_CLASS_IID (IReaperHostApplication)
DEF_CLASS_IID (IReaperUIEmbedInterface)
} // namespace reaper
