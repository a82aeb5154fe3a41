// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The service's answer to GET /hub/busy.
#include "FuzzInput.h"
#include "HubBusy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)HubBusy::answer(FuzzInput::bytes(data, size));
    return 0;
}
