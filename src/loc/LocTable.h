// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QHash>
#include <QString>

#include <span>

// One English text and its Spanish translation (UTF-8).
struct LocRow
{
    const char* en;
    const char* es;
};

// A shared text that names the Mac, the text shown on Linux in its place, and
// that text's Spanish; es is nullptr when the Linux text is already a row.
struct LocLinuxRow
{
    const char* mac;
    const char* text;
    const char* es;
};

// The English-to-Spanish table.
class LocTable
{
public:
    LocTable() = delete;

    // English text -> Spanish text: the shared rows, the Linux rows that are
    // not shared rows, and this program's own rows. Built once, on first use,
    // from any thread.
    static const QHash<QString, QString>& es();

    // The shared rows, in their fixed order (LocTableRows.cpp).
    static std::span<const LocRow> rows();

    // Every shared text that names the Mac, with its Linux wording
    // (LocLinuxRows.cpp). Code that shows one of these texts uses `text`.
    static std::span<const LocLinuxRow> linuxRows();

    // Texts only this program shows, with their Spanish (LocOwnRows.cpp).
    static std::span<const LocRow> ownRows();
};
