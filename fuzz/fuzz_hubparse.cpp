// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// One reader of the backup service's gallery answers, chosen when the target
// is built (HUBPARSE_READER: phones, activity, damaged, preview, stats or
// pairing).
#include "FuzzInput.h"
#include "HubParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)HubParse::HUBPARSE_READER(FuzzInput::bytes(data, size));
    return 0;
}
