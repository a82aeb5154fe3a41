// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The lock file's holder line, which any process of the user may have written.
#include "FuzzInput.h"
#include "InstanceLock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<InstanceLock::Holder> holder = InstanceLock::parseHolder(FuzzInput::bytes(data, size))) {
        FuzzInput::require(holder->pid > 0, "a holder has a positive pid");
        FuzzInput::require(!holder->appPath.isEmpty(), "a holder has a program path");
    }
    return 0;
}
