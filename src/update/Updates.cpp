#include "Updates.h"

std::unique_ptr<Updates> makeSystemUpdates(ConfigStore&)
{
    return std::make_unique<Updates>();
}
