/*
 * Turns bytes into a square of dark and light modules, using the smallest version that fits and
 * the mask with the lowest penalty. encodeQrCode takes eight candidates from maskedSymbols and
 * scores each with maskPenalty. On the way the bytes become padded codewords, then interleaved
 * blocks with Reed-Solomon error correction, then modules. Function patterns must be drawn before
 * the data, because placement and masking skip the modules they mark. Apart from the Galois
 * tables, built once and then only read, nothing is kept between calls.
 */
#include "setup/qrcode.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Level M of each version 1 to 10: error-correction codewords per block, the two groups of
// blocks (a group-2 block holds one data codeword more) and the alignment-pattern centres.
struct VersionShape
{
    int ecPerBlock;
    int group1Blocks;
    int group1Data;
    int group2Blocks;
    // A 0 marks an unused place: version 1 has no centres, versions 2 to 6 have two.
    int alignment[3];
};

constexpr int maxVersion = 10;

constexpr VersionShape versionShapes[maxVersion] = {
    {10, 1, 16, 0, {0, 0, 0}},   {16, 1, 28, 0, {6, 18, 0}},  {26, 1, 44, 0, {6, 22, 0}},  {18, 2, 32, 0, {6, 26, 0}},
    {24, 2, 43, 0, {6, 30, 0}},  {16, 4, 27, 0, {6, 34, 0}},  {18, 4, 31, 0, {6, 22, 38}}, {22, 2, 38, 2, {6, 24, 42}},
    {22, 3, 36, 2, {6, 26, 46}}, {26, 4, 43, 1, {6, 28, 50}},
};

// The version must be 1 to 10; it is not checked here, and 0 would read before the table.
const VersionShape &shapeOf(int version)
{
    return versionShapes[version - 1];
}

// Version 8, for example, has 2 × 38 + 2 × 39 = 154 data codewords.
int dataCodewordCount(int version)
{
    const VersionShape &shape = shapeOf(version);
    return shape.group1Blocks * shape.group1Data + shape.group2Blocks * (shape.group1Data + 1);
}

// The character count has 8 bits up to version 9 and 16 from version 10 on.
int countBits(int version)
{
    return version < 10 ? 8 : 16;
}

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1. The antilogarithm table is twice as long so that a
// sum of two logarithms needs no reduction. Built once; a function-local static is thread-safe.
struct GaloisTables
{
    // log[0] stays 0 although zero has no logarithm, so multiply must handle zero before it looks
    // here.
    int log[256] = {};
    quint8 exp[512] = {};

    GaloisTables()
    {
        int value = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = quint8(value);
            log[value] = i;
            value <<= 1;
            // A value that grows past eight bits is reduced by the field polynomial, so 0x80
            // doubled becomes 0x100 ^ 0x11D = 0x1D.
            if (value & 0x100)
                value ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i)
            exp[i] = exp[i - 255];
    }
};

const GaloisTables &galois()
{
    static const GaloisTables tables;
    return tables;
}

quint8 multiply(quint8 a, quint8 b)
{
    if (a == 0 || b == 0)
        return 0;
    const GaloisTables &tables = galois();
    // Each logarithm is at most 254, so the sum is at most 508 and stays inside exp.
    return tables.exp[tables.log[a] + tables.log[b]];
}

// The generator polynomial of degree e without its leading 1, highest power first.
QByteArray generatorPolynomial(int degree)
{
    QByteArray coefficients(degree, '\0');
    coefficients[degree - 1] = 1;
    quint8 root = 1;
    // Each pass multiplies the polynomial by (x + root), with root running through 1, 2, 4 and so
    // on. For degree 2 the coefficients go from 0, 1 to 1, 1 and then 3, 2, which is x² + 3x + 2
    // with the leading 1 dropped. Working in place is possible because coefficient j + 1 is read
    // before it is overwritten.
    for (int pass = 0; pass < degree; ++pass) {
        for (int j = 0; j < degree; ++j) {
            quint8 value = multiply(quint8(coefficients[j]), root);
            if (j + 1 < degree)
                value ^= quint8(coefficients[j + 1]);
            coefficients[j] = char(value);
        }
        root = multiply(root, 2);
    }
    return coefficients;
}

// Long division in GF(256), one data byte at a time: the byte and the leading remainder byte give
// the factor, the remainder moves up one place, and the generator times the factor is added by
// XOR. The generator's missing leading 1 would only cancel the byte that is shifted out.
QByteArray reedSolomonRemainder(const QByteArray &data, const QByteArray &generator)
{
    const int degree = int(generator.size());
    QByteArray remainder(degree, '\0');
    for (const char byte : data) {
        const quint8 factor = quint8(byte) ^ quint8(remainder[0]);
        remainder.remove(0, 1);
        remainder.append('\0');
        for (int i = 0; i < degree; ++i)
            remainder[i] = char(quint8(remainder[i]) ^ multiply(quint8(generator[i]), factor));
    }
    return remainder;
}

// The data codewords cut into blocks, each followed by its error correction, interleaved.
QByteArray interleavedCodewords(const QByteArray &data, int version)
{
    // The data must be exactly dataCodewordCount(version) long, or the last blocks would come out
    // short.
    const VersionShape &shape = shapeOf(version);
    const QByteArray generator = generatorPolynomial(shape.ecPerBlock);
    QList<QByteArray> dataBlocks;
    QList<QByteArray> ecBlocks;
    int offset = 0;
    for (int block = 0; block < shape.group1Blocks + shape.group2Blocks; ++block) {
        const int length = shape.group1Data + (block < shape.group1Blocks ? 0 : 1);
        dataBlocks.append(data.mid(offset, length));
        ecBlocks.append(reedSolomonRemainder(dataBlocks.last(), generator));
        offset += length;
    }
    QByteArray result;
    // One round more than a group-1 block has codewords, for the longer group-2 blocks. In version
    // 8, round 38 takes a codeword from the two blocks of 39 only.
    for (int i = 0; i <= shape.group1Data; ++i) {
        for (const QByteArray &block : std::as_const(dataBlocks)) {
            if (i < block.size())
                result.append(block[i]);
        }
    }
    for (int i = 0; i < shape.ecPerBlock; ++i) {
        for (const QByteArray &block : std::as_const(ecBlocks))
            result.append(block[i]);
    }
    return result;
}

// The encoder's working record: the modules and which of them belong to function patterns.
struct Symbol
{
    // Declared first because the constructor sizes both grids from n, and members are initialised
    // in the order of declaration.
    int n = 0;
    QList<QByteArray> modules;
    QList<QByteArray> function;

    explicit Symbol(int version)
        : n(4 * version + 17), modules(n, QByteArray(n, '\0')), function(n, QByteArray(n, '\0'))
    { }

    void setFunction(int row, int column, bool dark)
    {
        modules[row][column] = dark ? 1 : 0;
        function[row][column] = 1;
    }
};

// A finder pattern with its separator; the parts outside the symbol are left out.
void drawFinderPattern(Symbol &symbol, int centreRow, int centreColumn)
{
    for (int dr = -4; dr <= 4; ++dr) {
        for (int dc = -4; dc <= 4; ++dc) {
            const int row = centreRow + dr;
            const int column = centreColumn + dc;
            if (row < 0 || row >= symbol.n || column < 0 || column >= symbol.n)
                continue;
            // Rings around the centre: 0 and 1 are the dark core, 2 is light, 3 is dark and 4 is
            // the light separator.
            const int distance = std::max(std::abs(dr), std::abs(dc));
            symbol.setFunction(row, column, distance != 2 && distance != 4);
        }
    }
}

void drawAlignmentPattern(Symbol &symbol, int centreRow, int centreColumn)
{
    for (int dr = -2; dr <= 2; ++dr) {
        for (int dc = -2; dc <= 2; ++dc)
            symbol.setFunction(centreRow + dr, centreColumn + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
    }
}

// Writes the 15 format bits twice, so that a reader can use either copy. Level M has the indicator
// 00, which is why the mask number alone makes up the five data bits; ten BCH check bits follow.
// For mask 0 these are all zero, and the fixed XOR pattern alone gives the word 0x5412.
void drawFormatBits(Symbol &symbol, int mask)
{
    int rem = mask;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int word = ((mask << 10) | rem) ^ 0x5412;
    const auto bit = [word](int i) { return ((word >> i) & 1) != 0; };
    const int n = symbol.n;
    for (int i = 0; i <= 5; ++i)
        symbol.setFunction(i, 8, bit(i));
    // Bits 6 to 8 step around row 6 and column 6, which belong to the timing patterns.
    symbol.setFunction(7, 8, bit(6));
    symbol.setFunction(8, 8, bit(7));
    symbol.setFunction(8, 7, bit(8));
    for (int i = 9; i < 15; ++i)
        symbol.setFunction(8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i)
        symbol.setFunction(8, n - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i)
        symbol.setFunction(n - 15 + i, 8, bit(i));
    // This module carries no format bit and is dark in every symbol.
    symbol.setFunction(n - 8, 8, true);
}

// Six version bits and twelve check bits, written as two mirrored 6 by 3 blocks beside the
// top-right and bottom-left finders. In version 7 (n = 45) the first one covers rows 0 to 5 and
// columns 34 to 36.
void drawVersionBits(Symbol &symbol, int version)
{
    int rem = version;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const int word = (version << 12) | rem;
    const int n = symbol.n;
    for (int i = 0; i < 18; ++i) {
        const bool dark = ((word >> i) & 1) != 0;
        symbol.setFunction(i / 3, n - 11 + i % 3, dark);
        symbol.setFunction(n - 11 + i % 3, i / 3, dark);
    }
}

void drawFunctionPatterns(Symbol &symbol, int version)
{
    const int n = symbol.n;
    // The timing lines run the full width first; the finder patterns drawn next overwrite their
    // ends.
    for (int i = 0; i < n; ++i) {
        symbol.setFunction(i, 6, i % 2 == 0);
        symbol.setFunction(6, i, i % 2 == 0);
    }
    drawFinderPattern(symbol, 3, 3);
    drawFinderPattern(symbol, 3, n - 4);
    drawFinderPattern(symbol, n - 4, 3);

    const int *centres = shapeOf(version).alignment;
    const int count = centres[2] != 0 ? 3 : (centres[0] != 0 ? 2 : 0);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            // Three corners of the grid of centres fall on finders. Version 2 is left with the
            // single pattern at (18, 18), version 7 with six.
            const bool meetsFinder = (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
            if (!meetsFinder)
                drawAlignmentPattern(symbol, centres[i], centres[j]);
        }
    }

    // Mask 0 is only a placeholder: it reserves the format modules before data is placed, and
    // maskedCopy writes the real bits.
    drawFormatBits(symbol, 0);
    if (version >= 7)
        drawVersionBits(symbol, version);
}

// The codewords' bits, most significant first, up and down the column pairs from the right;
// modules left over once the bits run out stay light.
void placeDataBits(Symbol &symbol, const QByteArray &codewords)
{
    const int n = symbol.n;
    const qsizetype bitCount = codewords.size() * 8;
    qsizetype next = 0;
    for (int right = n - 1; right >= 1; right -= 2) {
        // Column 6 is the vertical timing line, so the pairs left of it move over by one: 8 and 7,
        // then 5 and 4.
        if (right == 6)
            right = 5;
        // n - 1 is a multiple of 4, so the rightmost pair runs upwards and the direction
        // alternates from there, also across the shift at column 6.
        const bool upwards = ((right + 1) & 2) == 0;
        for (int step = 0; step < n; ++step) {
            const int row = upwards ? n - 1 - step : step;
            for (int column = right; column >= right - 1; --column) {
                if (symbol.function[row][column] || next >= bitCount)
                    continue;
                const bool dark = (quint8(codewords[next / 8]) >> (7 - next % 8)) & 1;
                symbol.modules[row][column] = dark ? 1 : 0;
                ++next;
            }
        }
    }
}

// True where the mask flips the module in row i, column j; the default case is mask 7.
bool maskCondition(int mask, int i, int j)
{
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

Symbol maskedCopy(const Symbol &symbol, int mask)
{
    Symbol copy = symbol;
    for (int i = 0; i < copy.n; ++i) {
        for (int j = 0; j < copy.n; ++j) {
            if (!copy.function[i][j] && maskCondition(mask, i, j))
                copy.modules[i][j] ^= 1;
        }
    }
    // Comes after the flipping and replaces the placeholder, so that the symbol names the mask it
    // really carries.
    drawFormatBits(copy, mask);
    return copy;
}

// Runs of five or more and the 1:1:3:1:1 finder look-alike with four light modules on one
// side, in one scan of one row or column; module(k) is the line's k-th module.
template <typename Module>
int linePenalty(int n, Module module)
{
    int penalty = 0;
    int run = 0;
    int window = 0;
    for (int k = 0; k < n; ++k) {
        const int dark = module(k) ? 1 : 0;
        if (k > 0 && dark == (module(k - 1) ? 1 : 0)) {
            // A run of 5 costs 3 and each further module 1, so a run of 7 costs 5.
            ++run;
            if (run == 5)
                penalty += 3;
            else if (run > 5)
                penalty += 1;
        } else {
            run = 1;
        }
        window = ((window << 1) | dark) & 0x7FF;
        // The window holds the last 11 modules. Before k = 10 its upper bits are still the initial
        // zeros, and a line starting 1011101 would wrongly count as having four light modules in
        // front.
        if (k >= 10 && (window == 0x5D0 || window == 0x05D))
            penalty += 40;
    }
    return penalty;
}

} // namespace

namespace QrCodeDetail {

int versionFor(int length)
{
    for (int version = 1; version <= maxVersion; ++version) {
        // Four mode bits plus the character count. 14 bytes need 124 of version 1's 128 bits; 15
        // need 132 and move to version 2.
        const int overhead = 4 + countBits(version);
        if (8 * length + overhead <= 8 * dataCodewordCount(version))
            return version;
    }
    return 0;
}

// The version must be large enough for the bytes, as versionFor finds it; nothing is cut off here.
QByteArray dataCodewords(const QByteArray &bytes, int version)
{
    QList<bool> bits;
    const auto append = [&bits](int value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.append(((value >> i) & 1) != 0);
    };
    append(0x4, 4);
    append(int(bytes.size()), countBits(version));
    for (const char byte : bytes)
        append(quint8(byte), 8);
    const int capacity = 8 * dataCodewordCount(version);
    // The bits of a text that fits end four short of a whole codeword, so the terminator gets its
    // full four bits and the fill after it adds none.
    append(0, std::min<int>(4, capacity - int(bits.size())));
    append(0, int((8 - bits.size() % 8) % 8));

    QByteArray codewords;
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        int value = 0;
        for (int b = 0; b < 8; ++b)
            value = (value << 1) | (bits[i + b] ? 1 : 0);
        codewords.append(char(value));
    }
    // Five bytes in version 1 give 7 codewords, so nine pads follow, starting and ending with
    // 0xEC.
    for (bool first = true; codewords.size() < dataCodewordCount(version); first = !first)
        codewords.append(char(first ? 0xEC : 0x11));
    return codewords;
}

QList<QList<QByteArray>> maskedSymbols(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > qrCodeMaxBytes)
        return {};
    const int version = versionFor(int(bytes.size()));
    // Stops a version of 0 from reaching shapeOf, should the byte limit ever exceed what version
    // 10 holds.
    if (version == 0)
        return {};
    Symbol symbol(version);
    drawFunctionPatterns(symbol, version);
    placeDataBits(symbol, interleavedCodewords(dataCodewords(bytes, version), version));
    QList<QList<QByteArray>> result;
    for (int mask = 0; mask < 8; ++mask)
        result.append(maskedCopy(symbol, mask).modules);
    return result;
}

// Expects a square symbol with its format bits in place, since they count too. Rows and columns
// are scored by linePenalty, then 2 by 2 blocks and the dark share are added.
int maskPenalty(const QList<QByteArray> &modules)
{
    const int n = int(modules.size());
    int penalty = 0;
    for (int i = 0; i < n; ++i) {
        penalty += linePenalty(n, [&modules, i](int k) { return modules[i][k] != 0; });
        penalty += linePenalty(n, [&modules, i](int k) { return modules[k][i] != 0; });
    }
    // Overlapping blocks each count: a 3 by 3 area of one colour holds four and costs 12.
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            const char colour = modules[i][j];
            if (modules[i][j + 1] == colour && modules[i + 1][j] == colour && modules[i + 1][j + 1] == colour)
                penalty += 3;
        }
    }
    long long dark = 0;
    for (const QByteArray &row : modules)
        dark += std::count_if(row.cbegin(), row.cend(), [](char module) { return module != 0; });
    const long long total = static_cast<long long>(n) * n;
    // Ten points for each full 5 percent the dark share is away from half. With 250 dark of 441
    // modules, 590 / 441 rounds down to 1 and costs 10.
    if (total > 0)
        penalty += int(10 * (std::llabs(20 * dark - 10 * total) / total));
    return penalty;
}

} // namespace QrCodeDetail

// Without candidates the loop does not run, and the empty list is the result.
QList<QByteArray> encodeQrCode(const QByteArray &bytes)
{
    const QList<QList<QByteArray>> candidates = QrCodeDetail::maskedSymbols(bytes);
    QList<QByteArray> best;
    int bestPenalty = 0;
    for (const QList<QByteArray> &candidate : candidates) {
        const int penalty = QrCodeDetail::maskPenalty(candidate);
        // Strictly lower only, so on a tie the lower mask number stays.
        if (best.isEmpty() || penalty < bestPenalty) {
            best = candidate;
            bestPenalty = penalty;
        }
    }
    return best;
}
