// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "PairingPayload.h"

#include "PercentEncoding.h"

namespace {

bool staysAsIs(char32_t c)
{
    // The four unreserved punctuation marks of URI syntax; ASCII letters and digits pass through
    // the category test below.
    if (c == U'-' || c == U'.' || c == U'_' || c == U'~')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    // Other numbers count too, so superscript digits and similar signs stay unencoded.
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString encode(const QString& text)
{
    return percentEncode(text, staysAsIs);
}

} // namespace

QString pairingPayload(int port, const QString& token, const QStringList& addresses)
{
    // With no addresses the payload still carries one "u=" entry.
    const QStringList used = addresses.isEmpty() ? QStringList{QStringLiteral("127.0.0.1")} : addresses;
    QString payload = QStringLiteral("tessaly://pair?v=2");
    for (const QString& address : used) {
        payload += QStringLiteral("&u=");
        payload += encode(QStringLiteral("http://%1:%2").arg(address).arg(port));
    }
    payload += QStringLiteral("&t=");
    payload += encode(token);
    return payload;
}
