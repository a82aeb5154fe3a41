// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The service's answer to GET /health, read as a 200 answer.
#include "FuzzInput.h"
#include "Health.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)Health::decode(FuzzInput::bytes(data, size), 200);
    return 0;
}
