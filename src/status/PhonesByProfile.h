#pragma once

#include "PairedPhone.h"

#include <QList>
#include <QMap>
#include <QString>

// Profile id -> that profile's phones; iterates in ascending id order.
using PhonesByProfile = QMap<QString, QList<PairedPhone>>;
