#pragma once

#include <QByteArray>
#include <QList>

// The setup code as a QR symbol a phone app scans: byte mode, error-correction level M,
// versions 1 to 10, nothing else. A symbol is a list of n rows of n bytes, one byte per module
// (1 dark, 0 light), row 0 at the top; n = 4 × version + 17.

inline constexpr int qrCodeMaxBytes = 213;

// The symbol of bytes, or an empty list when bytes is empty or longer than qrCodeMaxBytes.
QList<QByteArray> encodeQrCode(const QByteArray &bytes);

// The encoder's steps, open so the tests can check each one.
namespace QrCodeDetail {

// The smallest version 1 to 10 whose data codewords hold length bytes, or 0 when none does.
int versionFor(int length);
// The data codewords of bytes in version: mode, count, bytes, terminator and pad codewords.
QByteArray dataCodewords(const QByteArray &bytes, int version);
// The symbol of bytes under each of the eight masks, with that mask's format information,
// in mask order; empty like encodeQrCode.
QList<QList<QByteArray>> maskedSymbols(const QByteArray &bytes);
// The penalty of a whole symbol; the lowest wins the choice of mask.
int maskPenalty(const QList<QByteArray> &modules);

} // namespace QrCodeDetail
