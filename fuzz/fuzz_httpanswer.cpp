// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// An answer on a loopback connection, fed whole and in pieces whose sizes
// the input's first byte chooses: both readings must agree, and a done
// answer's body is never longer than the bytes that came.
#include "FuzzInput.h"
#include "HttpAnswerParser.h"

namespace {

HttpAnswerParser read(const QByteArray& bytes, qsizetype piece, bool closes)
{
    HttpAnswerParser parser;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        parser.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    if (closes)
        parser.finish();
    return parser;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = (data[0] & 0x3f) + 1;
    const bool closes = data[0] & 0x40;
    const QByteArray bytes = FuzzInput::bytes(data + 1, size - 1);
    const HttpAnswerParser whole = read(bytes, qMax<qsizetype>(bytes.size(), 1), closes);
    const HttpAnswerParser pieces = read(bytes, piece, closes);
    FuzzInput::require(whole.progress() == pieces.progress(), "pieces change the outcome");
    if (whole.progress() == HttpAnswerParser::Progress::done) {
        FuzzInput::require(whole.status() == pieces.status() && whole.body() == pieces.body()
                               && whole.keepsConnection() == pieces.keepsConnection(),
                           "pieces change the answer");
        FuzzInput::require(whole.body().size() <= bytes.size(), "a body longer than its bytes");
    }
    return 0;
}
