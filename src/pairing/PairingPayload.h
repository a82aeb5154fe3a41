// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#pragma once

#include <QString>
#include <QStringList>

// The text a phone reads from the pairing code: "tessaly://pair?v=2", then
// "&u=" and the encoded "http://<address>:<port>" for each address in order
// ("127.0.0.1" alone when there is none), then "&t=" and the encoded token.
//
// Encoding keeps Unicode letters, marks and digits and "-", ".", "_", "~";
// every other character becomes the percent-encoded bytes of its UTF-8 form
// (uppercase hexadecimal). A text that is not valid UTF-16 (a lone
// surrogate) goes in as it is. No state; any thread.
QString pairingPayload(int port, const QString& token, const QStringList& addresses);
