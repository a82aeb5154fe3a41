// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>

// Small texts made from a profile's name.
namespace ProfileText {

// "Ana's" in English, "de Ana" in Spanish ("this profile's", "de este
// perfil" for an empty name). Spaces and tabs around the name are dropped.
// Not passed through the translation table. Any thread.
QString possessive(const QString& name);

// The phone `phone` of the profile `name`: "Ana's Pixel" in English, "Pixel
// de Ana" in Spanish; the phone's name alone when it already says whose it
// is, holding the profile's name as a whole word in any case ("Ana's Pixel",
// "Ana’s iPhone", "iPhone de Ana"). Not passed through the translation
// table. Any thread.
QString phoneOf(const QString& name, const QString& phone);

} // namespace ProfileText
