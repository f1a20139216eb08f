// The program-wide setup context. It is built before the program entry runs
// and only clears itself: both directories empty, every flag false, no source
// open (the inflater reads nothing until a run restarts it).
#include "setup/setup_context.h"

SetupContext Context;
