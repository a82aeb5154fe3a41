// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// config.json as the Hub reads it. Whatever decodes is written back and read
// again unchanged: a file the Hub saved itself always loads as it was.
#include "ConfigPersisted.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<ConfigStore::Persisted> record = ConfigStore::Persisted::decode(FuzzInput::bytes(data, size));
    if (!record)
        return 0;
    const QByteArray saved = record->encode();
    const std::optional<ConfigStore::Persisted> again = ConfigStore::Persisted::decode(saved);
    FuzzInput::require(again.has_value(), "a saved config decodes");
    FuzzInput::require(again->encode() == saved, "a saved config reads back the same");
    return 0;
}
