/*
 * Checks a QR code encoder for versions 1 to 10 at level M and the widget that paints its symbols.
 * The checks go from the inside out: the version picked for a byte count, the data codewords, the
 * fixed patterns and the format and version words of finished symbols, the mask choice, then the
 * painted pixels. A symbol is a square matrix of bytes in which nonzero means dark, and the
 * helpers take its side from the row count. The read-back tests at the end hand pictures to the
 * external zbarimg program and are skipped where it is not installed.
 */
#include "setup/qrcode.h"
#include "setup/qrcodewidget.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Matrix = QList<QByteArray>;

// The longest input of each version 1 to 10.
constexpr int longestOfVersion[10] = {14, 26, 42, 62, 84, 106, 122, 152, 180, 213};

// Each version adds four modules to a side: version 1 has 21, version 10 has 57.
int sizeOfVersion(int version)
{
    return 4 * version + 17;
}

// Printable ASCII of any length like a setup code, its letters upper-case every other round.
QByteArray sampleBytes(int length)
{
    // The base is 108 characters long, so a sample of up to 108 bytes is plain lower case and a
    // longer one starts an upper-case round.
    const QByteArray base = QByteArrayLiteral("vellart-server:1;https://192.168.1.20:8443;"
                                              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad|");
    QByteArray bytes;
    // One byte is appended per step, so i is also the position in the result. A length of 0 gives
    // an empty array.
    for (int i = 0; bytes.size() < length; ++i) {
        char c = base.at(i % base.size());
        // The quotient is the round number: positions 0 to 107 are round 0 and keep their case,
        // 108 to 215 are round 1 and change it. Digits and punctuation stay as they are.
        if ((i / base.size()) % 2 == 1 && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        bytes.append(c);
    }
    return bytes;
}

bool dark(const Matrix &modules, int row, int column)
{
    return modules[row][column] != 0;
}

// The 15-bit format word of one of the two copies, bit 0 least significant.
int formatWord(const Matrix &modules, int copy)
{
    const int n = int(modules.size());
    int word = 0;
    for (int i = 0; i < 15; ++i) {
        int row = 0;
        int column = 0;
        if (copy == 0) {
            // Copy 0 bends around the top-left finder. Bits 0 to 5 go down column 8 from row 0,
            // bit 6 jumps to row 7 because row 6 is timing, bit 7 is the corner at row 8, column
            // 8. Bit 8 then sits at column 7, and bits 9 to 14 run along row 8 from column 5 to
            // column 0, skipping the timing column 6.
            row = i <= 5 ? i : (i == 6 ? 7 : 8);
            column = i <= 7 ? 8 : (i == 8 ? 7 : 14 - i);
        } else {
            // Copy 1 is split: bits 0 to 7 run leftwards along row 8 from the right edge, bits 8
            // to 14 go down column 8 from row n - 7 to the bottom. The module at row n - 8, column
            // 8 is left out, since it is the dark module and no format bit.
            row = i < 8 ? 8 : n - 15 + i;
            column = i < 8 ? n - 1 - i : 8;
        }
        if (dark(modules, row, column))
            word |= 1 << i;
    }
    return word;
}

// The 18-bit version word of the block beside the top-right finder (copy 0) or above the
// bottom-left one (copy 1).
int versionWord(const Matrix &modules, int copy)
{
    const int n = int(modules.size());
    int word = 0;
    for (int i = 0; i < 18; ++i) {
        // Three bits share a line, six lines make the block. Bit 0 of copy 0 is at row 0, column n
        // - 11 and bit 17 at row 5, column n - 9; copy 1 is the same block with rows and columns
        // swapped.
        const bool bit = copy == 0 ? dark(modules, i / 3, n - 11 + i % 3) : dark(modules, n - 11 + i % 3, i / 3);
        if (bit)
            word |= 1 << i;
    }
    return word;
}

// Finders with their separators, the timing patterns between them and the alignment patterns.
void expectFunctionPatterns(const Matrix &modules, int version)
{
    const int n = int(modules.size());
    // The loops below index by the expected size, so a symbol of another size must end the check
    // here. This leaves only the helper; the calling test goes on.
    ASSERT_EQ(n, sizeOfVersion(version));
    const int finders[3][2] = {{3, 3}, {3, n - 4}, {n - 4, 3}};
    for (const auto &centre : finders) {
        // Four steps from the centre cover the 7 by 7 finder and the separator one module outside
        // it.
        for (int dr = -4; dr <= 4; ++dr) {
            for (int dc = -4; dc <= 4; ++dc) {
                const int row = centre[0] + dr;
                const int column = centre[1] + dc;
                // The finders touch the symbol's edge, so on two sides the separator would lie
                // outside the matrix.
                if (row < 0 || row >= n || column < 0 || column >= n)
                    continue;
                // The larger of the two offsets numbers the square rings around the centre: 0 and
                // 1 are the dark core, 2 the light ring, 3 the dark ring, 4 the light separator.
                const int distance = std::max(std::abs(dr), std::abs(dc));
                EXPECT_EQ(dark(modules, row, column), distance != 2 && distance != 4)
                    << "finder at " << centre[0] << "," << centre[1] << " module " << row << "," << column;
            }
        }
    }
    // From 8 to n - 9 the line is clear of finders and separators. Alignment patterns that cross
    // it from version 7 on do not disturb the check: their centres have even coordinates, so dark,
    // light, dark falls in step with the timing.
    for (int k = 8; k < n - 8; ++k) {
        EXPECT_EQ(dark(modules, 6, k), k % 2 == 0) << "timing row, column " << k;
        EXPECT_EQ(dark(modules, k, 6), k % 2 == 0) << "timing column, row " << k;
    }
    // Row and column coordinates of the centres, by version. Each pair taken from one list is a
    // centre, so version 7 with its three values has nine pairs, of which six remain after the
    // skip below. Version 1 has none and the loops do not run.
    static const QList<int> alignment[10] = {{},      {6, 18},     {6, 22},     {6, 26},     {6, 30},
                                             {6, 34}, {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}};
    const QList<int> &centres = alignment[version - 1];
    for (int i = 0; i < centres.size(); ++i) {
        for (int j = 0; j < centres.size(); ++j) {
            const int last = int(centres.size()) - 1;
            // These three pairs would fall on the finders, so no alignment pattern is drawn there.
            // For version 2 only the centre at 18, 18 is left.
            if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0))
                continue;
            for (int dr = -2; dr <= 2; ++dr) {
                for (int dc = -2; dc <= 2; ++dc) {
                    // The pattern is 5 by 5 with a single light ring at distance 1 between the
                    // dark centre and the dark border.
                    EXPECT_EQ(dark(modules, centres[i] + dr, centres[j] + dc), std::max(std::abs(dr), std::abs(dc)) != 1)
                        << "alignment at " << centres[i] << "," << centres[j];
                }
            }
        }
    }
    EXPECT_TRUE(dark(modules, n - 8, 8)) << "the dark module";
}

// The cases sit on both sides of the limits. Empty input and input over 213 bytes give the same
// result, a matrix without rows. The accented cases show that bytes count and not letters: seven
// letters still fit version 1, eight do not.
TEST(QrCodeVersion, ChosenByUtf8Length)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        int size; // 0: no symbol
    };
    const QString accented = QStringLiteral("\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4"); // 7 letters, 14 bytes
    const Case cases[] = {
        {"empty", QByteArray(), 0},
        {"one byte", sampleBytes(1), 21},
        {"14 bytes", sampleBytes(14), 21},
        {"15 bytes", sampleBytes(15), 25},
        {"180 bytes, version 9", sampleBytes(180), 53},
        {"181 bytes, version 10", sampleBytes(181), 57},
        {"213 bytes", sampleBytes(213), 57},
        {"214 bytes", sampleBytes(214), 0},
        {"1000 bytes", sampleBytes(1000), 0},
        {"7 accented letters are 14 bytes", accented.toUtf8(), 21},
        {"8 accented letters are 16 bytes", (accented + QStringLiteral("\u00fc")).toUtf8(), 25},
        {"107 accented letters are 214 bytes", QString(107, QChar(0x00e9)).toUtf8(), 0},
    };
    for (const Case &c : cases) {
        const Matrix modules = encodeQrCode(c.bytes);
        EXPECT_EQ(modules.size(), c.size) << c.what;
        // The matrix must be square; for the cases without a symbol there is no row to look at.
        for (const QByteArray &row : modules)
            ASSERT_EQ(row.size(), c.size) << c.what;
    }
    for (int version = 1; version <= 10; ++version) {
        // The limits are tested at the last length that fits and one byte beyond it: 14 gives
        // version 1 and 15 gives version 2. Past 213 no version is left and the answer is 0.
        EXPECT_EQ(QrCodeDetail::versionFor(longestOfVersion[version - 1]), version);
        EXPECT_EQ(QrCodeDetail::versionFor(longestOfVersion[version - 1] + 1), version == 10 ? 0 : version + 1);
        EXPECT_EQ(encodeQrCode(sampleBytes(longestOfVersion[version - 1])).size(), sizeOfVersion(version));
    }
}

// Checks the bit stream before error correction. For 14 bytes the mode 0100 and the 8-bit count
// 00001110 are twelve bits, so the text starts in the middle of a codeword: 4, 0E, 76, 65 becomes
// 40 E7 66 and so on. Version 10 has a 16-bit count, so 181 (0x00B5) gives 40 0B 57 66.
TEST(QrCodeBits, ModeCountTerminatorAndPad)
{
    struct Case
    {
        const char *what;
        int length;
        int version;
        QByteArray head; // mode 0100, the count, then the first bytes "ve" (0x76 0x65) four bits later
        // Pad codewords expected after the one that holds the terminator.
        int pads;
    };
    const Case cases[] = {
        {"14 bytes fill version 1: the terminator ends the last codeword", 14, 1, QByteArray::fromHex("40e766"), 0},
        {"13 bytes: one pad codeword", 13, 1, QByteArray::fromHex("40d766"), 1},
        {"10 bytes: pads alternate from 0xEC", 10, 1, QByteArray::fromHex("40a766"), 4},
        {"180 bytes: 8-bit count in version 9", 180, 9, QByteArray::fromHex("4b4766"), 0},
        {"181 bytes: 16-bit count in version 10", 181, 10, QByteArray::fromHex("400b5766"), 32},
    };
    // Data codewords by version. Mode, count and terminator take 16 bits up to version 9 and 24
    // bits in version 10, so the numbers are the longest inputs plus 2, or plus 3 for version 10:
    // 14 and 16, 213 and 216.
    const int capacity[10] = {16, 28, 44, 64, 86, 108, 124, 154, 182, 216};
    for (const Case &c : cases) {
        const QByteArray bytes = sampleBytes(c.length);
        const QByteArray codewords = QrCodeDetail::dataCodewords(bytes, c.version);
        ASSERT_EQ(codewords.size(), capacity[c.version - 1]) << c.what;
        EXPECT_EQ(codewords.left(c.head.size()).toHex(), c.head.toHex()) << c.what;
        // The last byte's low four bits and the four terminator bits make one codeword.
        const int last = c.length + (c.version < 10 ? 1 : 2);
        EXPECT_EQ(quint8(codewords[last]), quint8((bytes.back() & 0x0f) << 4)) << c.what;
        // With 10 bytes in version 1 the text ends in codeword 11, which leaves 16 - 11 - 1 = 4
        // pads.
        EXPECT_EQ(codewords.size() - last - 1, c.pads) << c.what;
        // The alternation counts from the end of the text, not from the start of the stream, so
        // the first pad is 0xEC wherever it lands.
        for (int i = last + 1; i < codewords.size(); ++i)
            EXPECT_EQ(quint8(codewords[i]), (i - last) % 2 == 1 ? 0xEC : 0x11) << c.what << ", codeword " << i;
    }
}

TEST(QrCodeSymbol, FunctionPatternsOfEveryVersion)
{
    for (int version = 1; version <= 10; ++version) {
        // The helper's messages name modules but not the version, so the trace adds it to a
        // failure.
        SCOPED_TRACE(version);
        expectFunctionPatterns(encodeQrCode(sampleBytes(longestOfVersion[version - 1])), version);
    }
}

TEST(QrCodeSymbol, FormatInformationOfEachMask)
{
    // Level M's format words for masks 0 to 7.
    const int words[8] = {0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0};
    // The format word depends on level and mask only. These lengths give versions 1, 6 and 10, so
    // the second copy is read at three different places.
    for (const int length : {14, 100, 213}) {
        const QList<Matrix> candidates = QrCodeDetail::maskedSymbols(sampleBytes(length));
        ASSERT_EQ(candidates.size(), 8);
        for (int mask = 0; mask < 8; ++mask) {
            EXPECT_EQ(formatWord(candidates[mask], 0), words[mask]) << length << " bytes, mask " << mask;
            EXPECT_EQ(formatWord(candidates[mask], 1), words[mask]) << length << " bytes, mask " << mask;
        }
    }
}

TEST(QrCodeSymbol, VersionInformationFromSevenOn)
{
    // Six bits of version number followed by twelve check bits: 0x07C94 shifted right by 12 is 7.
    const int words[4] = {0x07C94, 0x085BC, 0x09A99, 0x0A4D3}; // versions 7 to 10
    for (int version = 7; version <= 10; ++version) {
        const Matrix modules = encodeQrCode(sampleBytes(longestOfVersion[version - 1]));
        ASSERT_EQ(modules.size(), sizeOfVersion(version));
        EXPECT_EQ(versionWord(modules, 0), words[version - 7]) << version;
        EXPECT_EQ(versionWord(modules, 1), words[version - 7]) << version;
    }
    // Below 7 those places carry data: two texts of one length differ there.
    const Matrix first = encodeQrCode(QByteArray(longestOfVersion[5], 'a'));
    const Matrix second = encodeQrCode(QByteArray(longestOfVersion[5], 'b'));
    ASSERT_EQ(first.size(), sizeOfVersion(6));
    // A version block would be the same for both texts and the difference 0.
    EXPECT_NE(versionWord(first, 0) ^ versionWord(second, 0), 0);
}

TEST(QrCodeMask, LowestPenaltyAndTheLowerMaskOnATie)
{
    // Texts whose lowest penalty is shared by two masks, and the mask that must win.
    struct Tie
    {
        QByteArray bytes;
        int tiedMasks[2];
    };
    // The lower mask of each pair comes first, since the check below expects the symbol of the
    // first one.
    const Tie ties[] = {{"74x", {0, 6}}, {"87x", {2, 3}}, {"269x", {2, 3}}};
    for (const Tie &tie : ties) {
        const QList<Matrix> candidates = QrCodeDetail::maskedSymbols(tie.bytes);
        ASSERT_EQ(candidates.size(), 8);
        QList<int> penalties;
        for (const Matrix &candidate : candidates)
            penalties.append(QrCodeDetail::maskPenalty(candidate));
        const int lowest = *std::min_element(penalties.cbegin(), penalties.cend());
        // Both masks must really share the lowest penalty. Without this a changed penalty rule
        // could leave the case passing with no tie in it.
        ASSERT_EQ(penalties[tie.tiedMasks[0]], lowest) << tie.bytes.constData();
        ASSERT_EQ(penalties[tie.tiedMasks[1]], lowest) << tie.bytes.constData();
        EXPECT_EQ(encodeQrCode(tie.bytes), candidates[tie.tiedMasks[0]]) << tie.bytes.constData();
    }
    // Lengths 1, 12, 23 and so on pass through many versions; the expected mask is worked out here
    // independently of the encoder's own choice.
    for (int length = 1; length <= qrCodeMaxBytes; length += 11) {
        const QByteArray bytes = sampleBytes(length);
        const QList<Matrix> candidates = QrCodeDetail::maskedSymbols(bytes);
        int best = 0;
        for (int mask = 1; mask < 8; ++mask) {
            // Strictly less keeps the earlier mask on equal penalties, which is the tie rule under
            // test.
            if (QrCodeDetail::maskPenalty(candidates[mask]) < QrCodeDetail::maskPenalty(candidates[best]))
                best = mask;
        }
        EXPECT_EQ(encodeQrCode(bytes), candidates[best]) << length;
    }
}

// A checkerboard has no runs, no one-coloured square and (odd side) almost half dark.
Matrix checkerboard(int n)
{
    // The rows start as shared copies of one byte array. Writing through the index detaches the
    // row concerned, so the rows end up independent.
    Matrix modules(n, QByteArray(n, '\0'));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            modules[i][j] = (i + j) % 2 == 0 ? 1 : 0;
    }
    return modules;
}

// The matrix comes by value, so the caller's stays as it was. The string may be no longer than a
// row; a shorter one leaves the rest of the row alone.
Matrix withRow(Matrix modules, int row, const char *bits)
{
    for (int j = 0; bits[j]; ++j)
        modules[row][j] = bits[j] == '1' ? 1 : 0;
    return modules;
}

TEST(QrCodeMask, Penalty)
{
    struct Case
    {
        const char *what;
        Matrix modules;
        int penalty;
    };
    // In the cases built on a checkerboard only the changed row scores: it makes vertical runs of
    // three at most, no 2 by 2 square, and leaves the dark share near half. A run of 11 costs 3
    // for its first five modules and 1 for each of the other six. A finder look-alike is 1011101
    // with four light modules at one side and costs 40, so light on both sides costs 80.
    const Case cases[] = {
        // Per line 3 + 16 for a run of 21; 400 squares; no dark module: 10 × 10.
        {"all light", Matrix(21, QByteArray(21, '\0')), 42 * 19 + 400 * 3 + 100},
        {"checkerboard", checkerboard(11), 0},
        {"a run of 11", withRow(checkerboard(11), 4, "11111111111"), 3 + 6},
        {"finder look-alike with four light after", withRow(checkerboard(11), 4, "10111010000"), 40},
        {"four light on both sides counts twice", withRow(checkerboard(15), 4, "000010111010000"), 80},
        {"the quiet zone is not counted", withRow(checkerboard(11), 4, "10111010101"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QrCodeDetail::maskPenalty(c.modules), c.penalty) << c.what;
}

// What a widget of that size paints, rendered over red so that what it leaves shows.
QImage renderWidget(const QString &text, int width, int height)
{
    QrCodeWidget widget;
    widget.resize(width, height);
    widget.setText(text);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The empty flags matter: the default ones would also draw the widget's background, and the
    // red that shows untouched pixels would be lost. The empty region stands for the whole widget.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The picture of modules with module size and offset as the widget paints it.
QImage expectedPicture(const Matrix &modules, int width, int height, int moduleSize, int offsetX, int offsetY)
{
    const int n = int(modules.size());
    // The quiet zone is four light modules on each side, so version 1 is 29 modules wide, or 87
    // pixels at 3 pixels each.
    const int side = moduleSize * (n + 8);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int ix = x - offsetX;
            const int iy = y - offsetY;
            QColor colour = Qt::red;
            // Tested before the division, which rounds towards zero: at 3 pixels a module, ix = -1
            // would give column -4 and be painted as quiet zone instead of staying red.
            if (ix >= 0 && iy >= 0 && ix < side && iy < side) {
                // Taking off 4 steps over the quiet zone. At 3 pixels a module, pixels 12 to 14 of
                // the picture are column 0.
                const int row = iy / moduleSize - 4;
                const int column = ix / moduleSize - 4;
                const bool inside = row >= 0 && column >= 0 && row < n && column < n;
                colour = inside && modules[row][column] ? Qt::black : Qt::white;
            }
            image.setPixelColor(x, y, colour);
        }
    }
    return image;
}

TEST(QrCodeWidget, PaintingGeometry)
{
    const QString text = QStringLiteral("vellart");
    const Matrix modules = encodeQrCode(text.toUtf8());
    // The numbers in the cases hold for 21 + 8 = 29 modules only.
    ASSERT_EQ(modules.size(), 21);
    struct Case
    {
        const char *what;
        int width;
        int height;
        int moduleSize;
        int offsetX;
        int offsetY;
    };
    // 100 / 29 gives 3-pixel modules, and (100 - 87) / 2 = 6.5 becomes 6. At 20 pixels the module
    // size stays at 1 and (20 - 29) / 2 = -4.5 becomes -4, so the first pixel shows column 0 and
    // the quiet zone is cut off.
    const Case cases[] = {
        {"100 pixels: 3-pixel modules in 87 pixels at 6", 100, 100, 3, 6, 6},
        {"20 pixels: 1-pixel modules, 29 pixels clipped on both sides", 20, 20, 1, -4, -4},
        {"wide: centred by the smaller side", 300, 100, 3, 106, 6},
        {"odd space left: the half truncated", 96, 96, 3, 4, 4},
    };
    for (const Case &c : cases) {
        const QImage painted = renderWidget(text, c.width, c.height);
        // Images in different formats do not compare as equal, so the expected one takes the
        // painted one's format.
        const QImage expected = expectedPicture(modules, c.width, c.height, c.moduleSize, c.offsetX, c.offsetY)
                                    .convertToFormat(painted.format());
        EXPECT_TRUE(painted == expected) << c.what;
    }
}

TEST(QrCodeWidget, NothingWithoutASymbol)
{
    // The picture for an empty text is the reference for the others; the pixel check makes sure
    // that it is red and not merely the same.
    const QImage untouched = renderWidget(QString(), 200, 200);
    EXPECT_EQ(untouched.pixelColor(100, 100), QColor(Qt::red));
    for (const QString &text : {QString(214, QLatin1Char('a')), QString(107, QChar(0x00e9))})
        EXPECT_TRUE(renderWidget(text, 200, 200) == untouched) << text.size();
    // A text, then an empty one: the symbol is gone.
    QrCodeWidget widget;
    widget.resize(200, 200);
    widget.setText(QStringLiteral("abc"));
    widget.setText(QString());
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_TRUE(image == untouched);
}

TEST(QrCodeWidget, Sizes)
{
    QWidget parent;
    // Declared after its parent, so it is destroyed first and the parent never tries to delete an
    // object on the stack.
    QrCodeWidget widget(&parent);
    EXPECT_EQ(widget.parentWidget(), &parent);
    EXPECT_FALSE(widget.isWindow());
    EXPECT_EQ(widget.sizeHint(), QSize(300, 300));
    EXPECT_EQ(widget.minimumSizeHint(), QSize(180, 180));
    EXPECT_EQ(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(widget.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// zbarimg's reading of an image: exactly the symbol's bytes, or an error text.
bool readWithZbar(const QImage &image, QByteArray &bytes, QString &error)
{
    // The folder and the picture in it are deleted on return, by which time zbarimg has finished
    // with them.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("code.png"));
    if (!image.save(path)) {
        error = QStringLiteral("cannot save ") + path;
        return false;
    }
    QProcess zbar;
    // The callers compare byte for byte, so the symbology name (--raw) and the character set
    // conversion (-Sbinary) are both turned off.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("--nodbus"), QStringLiteral("-Sbinary"), path});
    // The wait also fails when the program could not be started. The exit code means something
    // only after a normal exit, hence the order.
    if (!zbar.waitForFinished(60000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) {
        error = QString::fromLocal8Bit(zbar.readAllStandardError());
        return false;
    }
    bytes = zbar.readAllStandardOutput();
    return true;
}

class QrCodeReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            GTEST_SKIP() << "zbarimg is not installed (scripts/install-deps.sh)";
    }

    // The symbol goes through the widget, so encoding and painting are tested together. A failed
    // read ends only this helper, and the caller's loop goes on with the next text.
    void expectReadBack(const QString &text, const char *what)
    {
        const QImage image = renderWidget(text, 300, 300);
        QByteArray read;
        QString error;
        ASSERT_TRUE(readWithZbar(image, read, error)) << what << ": " << error.toStdString();
        EXPECT_EQ(read, text.toUtf8()) << what;
    }
};

TEST_F(QrCodeReadBack, LongestAndShortestOfEveryVersion)
{
    for (int version = 1; version <= 10; ++version) {
        // One byte more than the version below can hold: 15 for version 2, 181 for version 10.
        const int shortest = version == 1 ? 1 : longestOfVersion[version - 2] + 1;
        const int longest = longestOfVersion[version - 1];
        for (const int length : {shortest, longest}) {
            const QString text = QString::fromLatin1(sampleBytes(length));
            ASSERT_EQ(encodeQrCode(text.toUtf8()).size(), sizeOfVersion(version)) << length;
            const std::string what = "version " + std::to_string(version) + ", " + std::to_string(length) + " bytes";
            expectReadBack(text, what.c_str());
        }
    }
}

TEST_F(QrCodeReadBack, AccentedLetters)
{
    // Letters of two and three UTF-8 bytes, which a wrong guess at the character set would alter.
    // The second text fills version 10 to its last byte.
    const QString texts[] = {
        QStringLiteral("Caf\u00e9 cr\u00e8me, Gr\u00fc\u00dfe aus K\u00f6ln, \u00c6r\u00f8sk\u00f8bing, "
                       "\u0141\u00f3d\u017a, \u00d1and\u00fa \u2013 \u00bd \u20ac"),
        QString(106, QChar(0x00e9)) + QLatin1Char('a'), // 213 bytes in 107 letters
    };
    for (const QString &text : texts)
        expectReadBack(text, "accented letters");
}

TEST_F(QrCodeReadBack, EveryMask)
{
    // The widget paints only the chosen mask; each of the eight must read back too.
    const QByteArray bytes = sampleBytes(100);
    const QList<Matrix> candidates = QrCodeDetail::maskedSymbols(bytes);
    ASSERT_EQ(candidates.size(), 8);
    for (int mask = 0; mask < 8; ++mask) {
        // 100 bytes need version 6, whose side is 41. With the quiet zone that is 49 modules of 4
        // pixels, and at offset 0 the picture fills the image without a red border.
        QImage image = expectedPicture(candidates[mask], 4 * (41 + 8), 4 * (41 + 8), 4, 0, 0);
        QByteArray read;
        QString error;
        ASSERT_TRUE(readWithZbar(image, read, error)) << "mask " << mask << ": " << error.toStdString();
        EXPECT_EQ(read, bytes) << "mask " << mask;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The widget paints without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen in this constructor, so the variable has to be set before it. The
    // object must outlive the tests, as widgets cannot be made without it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
