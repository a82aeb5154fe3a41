// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QStringView>

// Small text helpers shared by the readers.
namespace HubText {

// The text without the spaces and tabs at either end (other white space stays).
inline QStringView trimSpacesAndTabs(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text = text.chopped(1);
    return text;
}

} // namespace HubText
