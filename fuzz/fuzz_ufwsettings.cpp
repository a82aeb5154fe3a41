// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// ufw's two world-readable files, as the firewall probe reads them. The input
// is ufw.conf, a zero byte, then /etc/default/ufw; both are written to files
// in a folder in memory and read back through the probe's own reader.
#include "FuzzInput.h"
#include "UfwSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz-ufw-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz-ufw-XXXXXX"));
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QString conf = folder.filePath(QStringLiteral("ufw.conf"));
    const QString defaults = folder.filePath(QStringLiteral("ufw"));
    put(conf, split < 0 ? input : input.left(split));
    put(defaults, split < 0 ? QByteArray() : input.mid(split + 1));

    const UfwSettings settings = UfwSettings::read(conf, defaults);
    FuzzInput::require(settings.enabled != UfwSettings::Enabled::absent, "a file that is there is not absent");
    FuzzInput::require(settings.inputPolicy == settings.inputPolicy.toUpper(), "the policy is upper case");
    return 0;
}
