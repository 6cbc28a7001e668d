/*
 * Checks the INI reader and writer from single lines up to whole files. Text is parsed into a list
 * of lines, setValue changes or adds a line in that list, and save turns the list back into bytes,
 * so the tests compare first the lines and then the saved files. Keys are looked up in two ways,
 * the default one that ignores letter case and takes the first match, and the Settings one that
 * wants the exact case and takes the last. The closing test hands saved files to ServerConfig and
 * QSettings to show that they read back the text that was set.
 */
#include "setup/inidocument.h"

#include "server/config/serverconfig.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

IniDocument parsed(const QString &text)
{
    IniDocument document;
    document.parse(text);
    return document;
}

TEST(IniDocumentLines, KindsOfLines)
{
    // Both functions are asked about each line, so a header must also yield no key and a key line
    // no section. Outer blanks are dropped but one inside a section name stays, text after the
    // closing bracket makes the line no header, and a key ends at the first equals sign, so a=b=c
    // gives a.
    const struct
    {
        const char *line;
        const char *section;
        const char *key;
    } cases[] = {
        {"[Https]", "Https", ""},   {"  [  Disc overy ]  ", "Disc overy", ""},
        {"[  ]", "", ""},           {"[]", "", ""},
        {"[Https] ; note", "", ""}, {"  Port =  8443 ", "", "Port"},
        {"=8443", "", ""},          {"   =8443", "", ""},
        {"; Port=1", "", ""},       {"  # Port=1", "", ""},
        {"stray text", "", ""},     {"a=b=c", "", "a"},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(iniSectionName(line), QString::fromUtf8(c.section)) << c.line;
        EXPECT_EQ(iniKeyName(line), QString::fromUtf8(c.key)) << c.line;
    }
}

TEST(IniDocumentRead, ValuesAsWrittenOrUnquoted)
{
    // Name appears twice and the upper one wins, while Late is still found under the second
    // [Server] header. The blank header starts no section, so After stays in Server. The Odd line
    // holds a backslash and the letter n, not a line break: unquoting drops that backslash and
    // keeps n, and the last backslash, with nothing after it inside the quotes, stays, which gives
    // anb\.
    const IniDocument document = parsed(QStringLiteral("top=1\n"
                                                       "[ Server ]\n"
                                                       "  Name  =  Shop  \n"
                                                       "Folder=\"D:\\\\Backups\\\\Vellart\"\n"
                                                       "Quoted=\"say \\\"hi\\\"\"\n"
                                                       "Note=plain ; with a note\n"
                                                       "Odd=\"a\\nb\\\"\n"
                                                       ";Hidden=1\n"
                                                       "#Hidden2=1\n"
                                                       "[  ]\n"
                                                       "After=still server\n"
                                                       "[Server]\n"
                                                       "Name=second\n"
                                                       "Late=2\n"));
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"", "top", "1"},
        {"server", "NAME", "Shop"},
        {"Server", "Folder", "D:\\Backups\\Vellart"},
        {"Server", "Quoted", "say \"hi\""},
        {"Server", "Note", "plain ; with a note"},
        {"Server", "Odd", "anb\\"},
        {"Server", "After", "still server"},
        {"Server", "Late", "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(document.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("none")),
                  QString::fromUtf8(c.value))
            << c.key;
    // A commented line must be out of reach under both spellings, with its mark and without it;
    // getting the fallback back shows that nothing was found.
    for (const char *hidden : {";Hidden", "Hidden", "#Hidden2", "Hidden2"})
        EXPECT_EQ(document.value(QStringLiteral("Server"), QString::fromUtf8(hidden), QStringLiteral("none")),
                  QStringLiteral("none"));
    // iniKeyName gives an empty name for headers, comments and stray text, so a search for an
    // empty key must not match those lines.
    EXPECT_EQ(document.findKey(QStringLiteral("Server"), QString()), -1);
}

TEST(IniDocumentWrite, SetValueReplacesInsertsOrAppends)
{
    const struct
    {
        const char *before;
        const char *section;
        const char *key;
        const char *value;
        const char *after;
    } cases[] = {
        // The upper of two equal keys is replaced, in the caller's letter case, spacing gone.
        {"[S]\n  port = 1 ; old\nPORT=2\n", "s", "Port", "3", "[S]\nPort=3\nPORT=2\n"},
        // After the section's last key line, above its trailing comments.
        {"[A]\nx=1\n; about B\n\n[B]\ny=2\n", "a", "z", "9", "[A]\nx=1\nz=9\n; about B\n\n[B]\ny=2\n"},
        // A section with no keys: just after its header; the last occurrence of a section.
        {"[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"[A]\nx=1\n[B]\n[A]\n; c\n", "A", "k", "v", "[A]\nx=1\n[B]\n[A]\nk=v\n; c\n"},
        // A missing section: an empty line first when the last line is not blank.
        {"", "Backup", "Folder", "", "[Backup]\nFolder=\n"},
        {"[A]\nx=1\n", "Backup", "Folder", "/b", "[A]\nx=1\n\n[Backup]\nFolder=/b\n"},
        {"[A]\nx=1\n  \n", "Backup", "Folder", "/b", "[A]\nx=1\n  \n[Backup]\nFolder=/b\n"},
        // Quoting.
        {"", "S", "v", " lead", "[S]\nv=\" lead\"\n"},
        {"", "S", "v", "a,b;c", "[S]\nv=\"a,b;c\"\n"},
        {"", "S", "v", "D:\\x\\", "[S]\nv=\"D:\\\\x\\\\\"\n"},
        {"", "S", "v", "say \"hi\"", "[S]\nv=\"say \\\"hi\\\"\"\n"},
    };
    for (const auto &c : cases) {
        IniDocument document = parsed(QString::fromUtf8(c.before));
        EXPECT_TRUE(
            document.setValue(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value)));
        document.lineEnding = QStringLiteral("\n");
        // lines has no empty last entry for the final line break, so the break is added here
        // before comparing.
        EXPECT_EQ(document.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(c.after)) << c.before;
        // Reading back under the caller's own spelling shows that the quoting is undone and that
        // the lookup finds the line just written.
        EXPECT_EQ(document.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
}

// As the server's settings reader finds a key: section and key in their exact letter case, the
// last line of it; its line for a key set is that line, or a new one in a section of that case.
TEST(IniDocumentWrite, TheSettingsReadersLineInExactCase)
{
    // In the first row both lines spelled Port match and the lower one counts, so 3 is read and
    // only that line becomes 9. In the third row neither header has the exact case, so a new
    // [Https] section goes at the end after an empty line. In the fourth the section exists
    // without an exact Port, so the line is added to its last occurrence, below PORT=3 and above
    // the comment.
    const struct
    {
        const char *before;
        const char *value; // read before, "-" for none
        const char *after; // after Port is set to 9
    } cases[] = {
        {"[Https]\nPort=1\nport=2\nPort=3\nPORT=4\n", "3", "[Https]\nPort=1\nport=2\nPort=9\nPORT=4\n"},
        {"[Https]\nPort=1\n[https]\nPort=2\n", "1", "[Https]\nPort=9\n[https]\nPort=2\n"},
        {"[https]\nPort=2\n[HTTPS]\nPort=3\n", "-", "[https]\nPort=2\n[HTTPS]\nPort=3\n\n[Https]\nPort=9\n"},
        {"[Https]\nport=1\nx=2\n[Other]\n[Https]\nPORT=3\n; c\n", "-",
         "[Https]\nport=1\nx=2\n[Other]\n[Https]\nPORT=3\nPort=9\n; c\n"},
    };
    const QString section = QStringLiteral("Https");
    const QString key = QStringLiteral("Port");
    for (const auto &c : cases) {
        IniDocument document = parsed(QString::fromUtf8(c.before));
        EXPECT_EQ(document.value(section, key, QStringLiteral("-"), IniDocument::Reader::Settings),
                  QString::fromUtf8(c.value))
            << c.before;
        EXPECT_TRUE(document.setValue(section, key, QStringLiteral("9"), IniDocument::Reader::Settings));
        EXPECT_EQ(document.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(c.after)) << c.before;
        // Must be read with the same Reader as the write: in the first row the default lookup
        // would stop at the upper Port=1 and return 1.
        EXPECT_EQ(document.value(section, key, QString(), IniDocument::Reader::Settings), QStringLiteral("9"));
    }
}

TEST(IniDocumentWrite, AValueWithAControlCharacterChangesNothing)
{
    IniDocument document = parsed(QStringLiteral("[Backup]\nFolder=/old\n"));
    const QStringList before = document.lines;
    // A line break inside a value would end its line, and the first text would then add a [Https]
    // section with a Port of its own. The last text is one character long, the null character, and
    // so differs from an empty value, which setValue accepts.
    for (const QString &value : {QStringLiteral("/new\n[Https]\nPort=1"), QStringLiteral("/new\rx"),
                                 QStringLiteral("tab\there"), QString(QChar(0))}) {
        EXPECT_FALSE(document.setValue(QStringLiteral("Backup"), QStringLiteral("Folder"), value));
        EXPECT_EQ(document.lines, before);
    }
}

// Gives each test a temporary folder of its own, removed together with the fixture, so files of
// the same name in different tests never meet.
class IniDocumentFiles : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Saves under a second name, so the bytes returned come from the document and not from an
    // input file left untouched. The checks are EXPECT ones because ASSERT can only be used in
    // functions that return void.
    QByteArray roundTrip(const QByteArray &content)
    {
        const QString file = testsupport::writeFile(path(QStringLiteral("in.ini")), content);
        IniDocument document;
        QString error;
        EXPECT_TRUE(document.load(file, error)) << error.toStdString();
        EXPECT_TRUE(document.save(path(QStringLiteral("out.ini")), error)) << error.toStdString();
        QFile out(path(QStringLiteral("out.ini")));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    }

    QTemporaryDir dir;
};

TEST_F(IniDocumentFiles, SavedAsReadExceptMarkEndingAndMixedBreaks)
{
    // A text without a line break gets CR LF, but an empty file stays empty. The mixed row, whose
    // first break is CR LF, comes out with CR LF throughout. A carriage return on its own is no
    // line break, so a\rb stays one line, and a byte-order mark at the start is dropped.
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"[A]\nx=1\n", "[A]\nx=1\n"},
        {"[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n"},
        {"[A]", "[A]\r\n"},
        {"", ""},
        {"\xEF\xBB\xBF[A]\nx=1\n", "[A]\nx=1\n"},
        {"[A]\r\nx=1\ny=2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\nx=1\n\n", "[A]\nx=1\n\n"},
        {"a\rb\n", "a\rb\n"},
        {"[A]\nname=Caf\xC3\xA9\n", "[A]\nname=Caf\xC3\xA9\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundTrip(c.in), c.out) << c.in.toStdString();
}

// Lines the tool does not touch keep their bytes, also where they are not UTF-8: Latin-1 text,
// an overlong form, an encoded surrogate, a stray continuation byte, a character cut at the end.
TEST_F(IniDocumentFiles, BytesThatAreNotUtf8StayAsTheyWere)
{
    // Ends in the first three bytes of a four-byte character, with no line break after them, so
    // the save has to keep the cut character and still close the line.
    const QByteArray before = "; caf\xE9 \xC0\x80 \xED\xA0\x80 \x80 ok \xC3\xA9 \xF0\x9F\x98\x80\r\n"
                              "[Server]\r\nNote=\xFF\xFE x\r\nLogFile=C:\\Logs\\\xE4.log\r\n"
                              "[Https]\r\nPort=1\r\nTail=\xF0\x9F\x98";
    const QString file = testsupport::writeFile(path(QStringLiteral("VellartServer.ini")), before);
    IniDocument document;
    QString error;
    ASSERT_TRUE(document.load(file, error)) << error.toStdString();
    EXPECT_EQ(document.value(QStringLiteral("Https"), QStringLiteral("Port")), QStringLiteral("1"));
    // Valid characters on the same line as stray bytes still decode to real text; one bad byte
    // does not change how the rest of the line is read.
    EXPECT_TRUE(document.lines.first().endsWith(QStringLiteral("ok \u00e9 \U0001F600")));
    ASSERT_TRUE(document.setValue(QStringLiteral("Https"), QStringLiteral("Port"), QStringLiteral("9443")));
    ASSERT_TRUE(document.setValue(QStringLiteral("Server"), QStringLiteral("Name"), QStringLiteral("Caf\u00e9")));
    ASSERT_TRUE(document.save(file, error)) << error.toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Built from the original bytes by two replacements, so everything else is compared byte for
    // byte. Name lands below LogFile, the last key line of [Server], and its text is written as
    // UTF-8 although other lines are not.
    QByteArray expected = before;
    expected.replace("Port=1\r\n", "Port=9443\r\n");
    expected.replace("\xE4.log\r\n", "\xE4.log\r\nName=Caf\xC3\xA9\r\n");
    EXPECT_EQ(saved.readAll(), expected + "\r\n");

    // Every byte on its own, and after a character of four bytes, comes back as it was.
    for (int byte = 0; byte < 256; ++byte) {
        // Placing the byte first and last tries it both before a complete character and at the
        // very end of the input. QByteArray(1, char(byte)) also keeps a zero byte, which a C
        // string would end at.
        const QByteArray bytes = QByteArray(1, char(byte)) + "\xF0\x9F\x98\x80" + QByteArray(1, char(byte));
        EXPECT_EQ(encodeIniText(decodeIniBytes(bytes)), bytes) << byte;
    }
    // A byte-order mark after a byte that is no character is text like any other.
    EXPECT_EQ(encodeIniText(decodeIniBytes("\xFF\xEF\xBB\xBFx")), QByteArray("\xFF\xEF\xBB\xBFx"));
    // Away from the start the mark is kept as the character U+FEFF, and the character after it
    // still decodes properly.
    EXPECT_EQ(decodeIniBytes("a\xEF\xBB\xBF\xC3\xA9"), QStringLiteral("a\uFEFF\u00e9"));
}

TEST_F(IniDocumentFiles, FailuresLeaveDocumentAndFileAlone)
{
    // Uses a plain line feed on purpose: a text without breaks gets CR LF, so a failed load that
    // reset the document would show in lineEnding as well as in lines.
    IniDocument document = parsed(QStringLiteral("[A]\nx=1\n"));
    QString error;
    const QString missing = path(QStringLiteral("missing.ini"));
    EXPECT_FALSE(document.load(missing, error));
    // Only the start is compared, as the reason after the colon comes from the system and can
    // differ.
    EXPECT_TRUE(error.startsWith(missing + QStringLiteral(" cannot be read: "))) << error.toStdString();
    EXPECT_EQ(document.lines, QStringList({QStringLiteral("[A]"), QStringLiteral("x=1")}));
    EXPECT_EQ(document.lineEnding, QStringLiteral("\n"));

    // The parent folders do not exist, and save reports that as an error instead of creating them.
    const QString inMissingFolder = path(QStringLiteral("no/such/folder.ini"));
    EXPECT_FALSE(document.save(inMissingFolder, error));
    EXPECT_TRUE(error.startsWith(inMissingFolder + QStringLiteral(" cannot be written: "))) << error.toStdString();
}

TEST_F(IniDocumentFiles, SaveKeepsThePermissionBits)
{
    // The settings file can hold a passphrase, so a save that turned 0600 into 0644 would let
    // other accounts on the machine read it.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644)}) {
        const QString file = testsupport::writeFile(path(QStringLiteral("p.ini")), "[Https]\nPkcs12Passphrase=x\n");
        // Set by chmod after the file is written, so the umask of the test run has no say in the
        // starting mode.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        IniDocument document;
        QString error;
        ASSERT_TRUE(document.load(file, error));
        document.setValue(QStringLiteral("Https"), QStringLiteral("Port"), QStringLiteral("9443"));
        ASSERT_TRUE(document.save(file, error)) << error.toStdString();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        // st_mode also carries the file type, which the mask removes before the comparison.
        EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mode;
    }
}

// The server reads what the setup tool writes with its own readers: each text comes back as it
// was given, whatever of , ; " \ and outer blanks it holds.
TEST_F(IniDocumentFiles, ServerReadersGetTheWrittenTextBack)
{
    const QStringList texts{QStringLiteral("plain"),
                            QStringLiteral("a, b"),
                            QStringLiteral("semi;colon"),
                            QStringLiteral("say \"hi\""),
                            QStringLiteral("back\\slash\\"),
                            QStringLiteral("  outer blanks  "),
                            QStringLiteral("\\\\server\\share, \"x\"; y "),
                            QStringLiteral("Caf\u00e9 \u00fc")};
    for (const QString &text : texts) {
        // A file of its own for each text: QSettings keeps what it read of a file while its size
        // and time stay the same, and two texts can write files of one size within one tick.
        const QString file =
            testsupport::writeFile(path(QStringLiteral("VellartServer-%1.ini").arg(texts.indexOf(text))),
                                   "[Server]\nName=Test\n[Https]\nPort=8443\n");
        IniDocument document;
        QString error;
        ASSERT_TRUE(document.load(file, error));
        // Two keys get the same text because the server treats them differently: "  outer blanks
        // " comes back whole as the passphrase but trimmed as the address.
        ASSERT_TRUE(document.setValue(QStringLiteral("Https"), QStringLiteral("Pkcs12Passphrase"), text));
        ASSERT_TRUE(document.setValue(QStringLiteral("Https"), QStringLiteral("Address"), text));
        ASSERT_TRUE(document.save(file, error));

        ServerConfig config;
        ASSERT_TRUE(config.readConfigFile(file, error)) << error.toStdString();
        EXPECT_EQ(config.pkcs12Passphrase, text);
        // The address reader trims, as it does for any value.
        EXPECT_EQ(config.httpsAddress, text.trimmed());
        QSettings settings(file, QSettings::IniFormat);
        // QSettings splits an unquoted value at its commas into a list, and toString on a list of
        // several entries is empty, so "a, b" comes back here only because setValue put it in
        // quotes.
        EXPECT_EQ(settings.value(QStringLiteral("Https/Address")).toString(), text);

        // A fresh document has nothing but the saved file to go by, so this checks the bytes on
        // disk and not the lines still held in memory.
        IniDocument again;
        ASSERT_TRUE(again.load(file, error));
        EXPECT_EQ(again.value(QStringLiteral("Https"), QStringLiteral("Address")), text);
    }
}

} // namespace
