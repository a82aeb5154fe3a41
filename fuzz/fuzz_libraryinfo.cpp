// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// What the inspection script prints about a library folder.
#include "FuzzInput.h"
#include "LibraryInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)LibraryInfo::parse(FuzzInput::bytes(data, size));
    return 0;
}
