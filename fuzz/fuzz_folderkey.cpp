// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// A library folder's key file, server-secrets.json, which the folder may
// have brought from anywhere.
#include "FolderKeys.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<QString> key = FolderKeys::parseKey(FuzzInput::bytes(data, size)))
        FuzzInput::require(!key->isEmpty(), "a read key is not empty");
    return 0;
}
