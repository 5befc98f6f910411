// The identifiers' FUID objects, defined once for the whole plug-in.
#include "reaper/ReaperInterfaces.h"

namespace reaper
{
DEF_CLASS_IID (IReaperHostApplication)
DEF_CLASS_IID (IReaperUIEmbedInterface)
} // namespace reaper
