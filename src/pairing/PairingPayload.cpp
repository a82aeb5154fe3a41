#include "PairingPayload.h"

namespace {

bool staysAsIs(char32_t c)
{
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
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QString encode(const QString& text)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QString encoded;
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        char32_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return text;
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const QStringView character(text.constData() + i, length);
        if (staysAsIs(c)) {
            encoded += character;
        } else {
            for (const char byte : character.toUtf8()) {
                const auto b = static_cast<unsigned char>(byte);
                encoded += u'%';
                encoded += QLatin1Char(hexDigits[b >> 4]);
                encoded += QLatin1Char(hexDigits[b & 0xF]);
            }
        }
        i += length - 1;
    }
    return encoded;
}

} // namespace

QString pairingPayload(int port, const QString& token, const QStringList& addresses)
{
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
