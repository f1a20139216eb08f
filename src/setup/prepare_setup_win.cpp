#include "setup/setup_application.h"

void PrepareSetup(SetupApplication& application) {}
