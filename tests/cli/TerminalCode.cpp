// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
#include "TerminalCode.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each character cell becomes 6 pixels wide and each of its two halves 6 pixels tall, so one
// terminal line spans 12 pixel rows.
constexpr int pixels = 6;

QString zbarimg()
{
    return QStandardPaths::findExecutable(u"zbarimg"_s);
}

// Removes colour escapes of the form ESC [ digits-and-semicolons m, so only the block characters
// and spaces are left to match.
QString withoutEscapes(const QString& line)
{
    static const QRegularExpression escape(u"\x1b\\[[0-9;]*m"_s);
    return QString(line).remove(escape);
}

bool isCodeLine(const QString& line)
{
    // Matches lines made only of spaces and full, upper-half and lower-half blocks with at least
    // one block, so an all-space line is not code.
    static const QRegularExpression blocks(u"^[ \u2588\u2580\u2584]*[\u2588\u2580\u2584][ \u2588\u2580\u2584]*$"_s);
    return blocks.match(line).hasMatch();
}

} // namespace

namespace TerminalCode {

// Lines before the code are skipped; the first non-code line after it ends the run, so only the
// first code in the text is returned.
QStringList codeLines(const QString& text)
{
    QStringList lines;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = withoutEscapes(raw);
        if (isCodeLine(line))
            lines << line;
        else if (!lines.isEmpty())
            break;
    }
    return lines;
}

bool available()
{
    return !zbarimg().isEmpty();
}

std::optional<QString> decode(const QStringList& lines)
{
    if (lines.isEmpty() || !available())
        return std::nullopt;
    // The width comes from the first line; a shorter line leaves its missing cells black.
    const int width = int(lines.first().size());
    // For example 25 lines of 25 characters give a 150 by 300 image.
    QImage image(width * pixels, int(lines.size()) * 2 * pixels, QImage::Format_Grayscale8);
    // Black is the background: spaces stay dark and block halves are painted white.
    image.fill(Qt::black);
    for (int row = 0; row < lines.size(); ++row) {
        for (int column = 0; column < lines[row].size(); ++column) {
            const QChar c = lines[row][column];
            const bool top = c == u'\u2588' || c == u'\u2580';
            const bool bottom = c == u'\u2588' || c == u'\u2584';
            for (int half = 0; half < 2; ++half) {
                if (!(half == 0 ? top : bottom))
                    continue;
                for (int y = 0; y < pixels; ++y) {
                    // Pixel row is (row * 2 + half) * 6 + y: row 1, lower half, y 0 lands on row
                    // 18.
                    uchar* line = image.scanLine((row * 2 + half) * pixels + y);
                    std::fill(line + column * pixels, line + (column + 1) * pixels, uchar(255));
                }
            }
        }
    }
    // The folder and the image in it are removed when the function returns, after zbarimg has
    // finished.
    QTemporaryDir folder;
    const QString file = folder.filePath(u"code.png"_s);
    if (!image.save(file))
        return std::nullopt;
    QProcess decoder;
    // --raw prints only the payload; all symbologies are disabled and then QR codes alone enabled.
    decoder.start(zbarimg(), {u"--raw"_s, u"--quiet"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, file});
    // Waits up to 30 s; a timeout or a non-zero exit gives no payload.
    if (!decoder.waitForFinished(30000) || decoder.exitCode() != 0)
        return std::nullopt;
    // chopped(1) drops the final character, the newline ending zbarimg's output.
    return QString::fromUtf8(decoder.readAllStandardOutput()).chopped(1);
}

} // namespace TerminalCode
