// The one program-wide run context of the setup program.
#pragma once

#include "package/run_context.h"

extern SetupContext Context;
