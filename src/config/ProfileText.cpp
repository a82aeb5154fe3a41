#include "ProfileText.h"

#include "HubText.h"
#include "Loc.h"

namespace ProfileText {

QString possessive(const QString& name)
{
    const QString trimmed = HubText::trimSpacesAndTabs(name).toString();
    if (Loc::current() == QLatin1String("es"))
        return trimmed.isEmpty() ? QStringLiteral("de este perfil") : QStringLiteral("de ") + trimmed;
    return trimmed.isEmpty() ? QStringLiteral("this profile's") : trimmed + QStringLiteral("'s");
}

} // namespace ProfileText
