#include "Updates.h"
