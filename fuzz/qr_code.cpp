// Any bytes as the text of a QR code: no symbol, or a whole one with its fixed patterns.
#include "fuzz/fuzzsupport.h"

#include "setup/qrcode.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Encodes the input and checks the symbol from the outside in: first whether there should be one,
// then its size and cell values, then the patterns that do not depend on the text. The modules are
// indexed by row, then column, without a bounds check, so the row widths are checked before any
// pattern is looked up.
bool dark(const QList<QByteArray> &modules, int row, int column)
{
    return modules[row][column] != 0;
}

void checkFinder(const QList<QByteArray> &modules, int centreRow, int centreColumn)
{
    const int n = int(modules.size());
    // The 9 by 9 window takes in the light border around the 7 by 7 finder; the part of it outside
    // the symbol is skipped.
    for (int dr = -4; dr <= 4; ++dr) {
        for (int dc = -4; dc <= 4; ++dc) {
            const int row = centreRow + dr;
            const int column = centreColumn + dc;
            if (row < 0 || row >= n || column < 0 || column >= n)
                continue;
            // The larger offset numbers the square rings: 0, 1 and 3 are dark, 2 and 4 light.
            const int distance = std::max(std::abs(dr), std::abs(dc));
            FUZZ_CHECK(dark(modules, row, column) == (distance != 2 && distance != 4),
                       QStringLiteral("finder module %1,%2").arg(row).arg(column));
        }
    }
}

} // namespace

FUZZ_TARGET(qr_code)(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QList<QByteArray> modules = encodeQrCode(bytes);
    if (bytes.isEmpty() || bytes.size() > qrCodeMaxBytes) {
        FUZZ_CHECK(modules.isEmpty(), QString::number(bytes.size()));
        return 0;
    }
    const int n = int(modules.size());
    const int version = (n - 17) / 4;
    // The division drops a remainder, so the size is worked back: 22 gives version 1, which needs
    // 21, and fails.
    FUZZ_CHECK(n == 4 * version + 17 && version >= 1 && version <= 10, QString::number(n));
    FUZZ_CHECK(version == QrCodeDetail::versionFor(int(bytes.size())), QString::number(version));
    for (const QByteArray &row : modules) {
        FUZZ_CHECK(row.size() == n, QString::number(row.size()));
        for (const char module : row)
            FUZZ_CHECK(module == 0 || module == 1, QString::number(int(module)));
    }
    checkFinder(modules, 3, 3);
    checkFinder(modules, 3, n - 4);
    checkFinder(modules, n - 4, 3);
    // Timing modules run between the finders' borders, dark at even positions: 8 to 12 when n is
    // 21.
    for (int k = 8; k < n - 8; ++k) {
        FUZZ_CHECK(dark(modules, 6, k) == (k % 2 == 0), QStringLiteral("timing row, column %1").arg(k));
        FUZZ_CHECK(dark(modules, k, 6) == (k % 2 == 0), QStringLiteral("timing column, row %1").arg(k));
    }
    FUZZ_CHECK(dark(modules, n - 8, 8), QStringLiteral("dark module"));
    return 0;
}
