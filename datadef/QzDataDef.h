#pragma once

// Umbrella header: every public class, function and host interface of the
// library. Hosts include only this.

#include "datadef/QzExport.h"
#include "datadef/Version.h"
