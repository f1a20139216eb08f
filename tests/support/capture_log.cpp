#include "support/capture_log.h"
