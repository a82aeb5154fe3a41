#include "ProfileLookup.h"

std::optional<Profile> findProfile(const QList<Profile>& people, const QString& nameOrId)
{
    for (const Profile& profile : people) {
        if (profile.id == nameOrId)
            return profile;
    }
    const QString wanted = nameOrId.trimmed();
    for (const Profile& profile : people) {
        if (profile.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return profile;
    }
    return std::nullopt;
}
