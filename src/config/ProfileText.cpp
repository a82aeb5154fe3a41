// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "ProfileText.h"

#include "HubText.h"
#include "Loc.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace ProfileText {

QString possessive(const QString& name)
{
    // Only spaces and tabs are trimmed. A blank name gives the generic phrase.
    const QString trimmed = HubText::trimSpacesAndTabs(name).toString();
    if (Loc::current() == QLatin1String("es"))
        return trimmed.isEmpty() ? QStringLiteral("de este perfil") : QStringLiteral("de ") + trimmed;
    return trimmed.isEmpty() ? QStringLiteral("this profile's") : trimmed + QStringLiteral("'s");
}

QString phoneOf(const QString& name, const QString& phone)
{
    const QString trimmed = HubText::trimSpacesAndTabs(name).toString();
    if (!trimmed.isEmpty()) {
        // The lookarounds need a non-word character or an edge on both sides, so "Ana" is found in
        // "Ana's Pixel" but not in "Anabel's Pixel". Escaping keeps dots and brackets in a name
        // literal, and Unicode properties let \w match accented letters.
        const QRegularExpression word(u"(?<![\\w])"_s + QRegularExpression::escape(trimmed) + u"(?![\\w])"_s,
                                      QRegularExpression::CaseInsensitiveOption
                                          | QRegularExpression::UseUnicodePropertiesOption);
        if (word.match(phone).hasMatch())
            return phone;
    }
    // With no whole-word match, Spanish appends the owner ("Pixel de Ana") and English prepends it
    // ("Ana's Pixel").
    if (Loc::current() == QLatin1String("es"))
        return phone + u' ' + possessive(name);
    return possessive(name) + u' ' + phone;
}

} // namespace ProfileText
