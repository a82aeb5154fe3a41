#pragma once

#include <QString>

// Small texts made from a profile's name.
namespace ProfileText {

// "Ana's" in English, "de Ana" in Spanish ("this profile's", "de este
// perfil" for an empty name). Spaces and tabs around the name are dropped.
// Not passed through the translation table. Any thread.
QString possessive(const QString& name);

} // namespace ProfileText
