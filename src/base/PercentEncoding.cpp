// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PercentEncoding.h"

QString percentEncode(const QString& text, bool (*keeps)(char32_t))
{
    // Uppercase hex digits, indexed by the high and low four bits of each byte.
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QString encoded;
    // Reserving the input size is enough to start with, since every kept character stays the same
    // length and every other one only grows.
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        char32_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            // A low surrogate first, a high one at the very end, or a high one not followed by a
            // low one makes the whole text come back unencoded, rather than producing broken
            // UTF-8.
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return text;
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const QStringView character(text.constData() + i, length);
        // Kept characters go in as their one or two UTF-16 units; any other character becomes one
        // %XX per UTF-8 byte, so "é" (C3 A9) becomes "%C3%A9".
        if (keeps(c)) {
            encoded += character;
        } else {
            for (const char byte : character.toUtf8()) {
                const auto b = static_cast<unsigned char>(byte);
                encoded += u'%';
                encoded += QLatin1Char(hexDigits[b >> 4]);
                encoded += QLatin1Char(hexDigits[b & 0xF]);
            }
        }
        // Steps over the low surrogate of a pair; the loop's ++i then moves to the next character.
        i += length - 1;
    }
    return encoded;
}
