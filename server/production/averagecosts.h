#pragma once

// The average part costs are operations of the assembly data access.
#include "server/production/assembly.h"
