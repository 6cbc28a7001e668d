/*
 * Tests the files attached to records, from the rules for a name and the text of a size to the
 * JSON form, validation and storage. The first tests work on values and records in memory; those
 * of FileStorage go through CDBAccess_Files on the database its base class provides. Validation
 * and storage both start from sampleFile(), a record that passes every check, and change only what
 * a case is about. One rule runs through JSON and storage: the byte count comes from the content
 * itself, whatever number was given.
 */
#include "cataloguedb.h"
#include "mediafixtures.h"

#include "server/catalogue/attachedfile.h"

#include <QJsonDocument>
#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

const QString Forbidden = QStringLiteral("A file's name cannot have \\ / : * ? \" < > | or a control character in it.");
const QString BlankOrDot = QStringLiteral("A file's name cannot begin with a blank or end with a blank or a dot.");

// The message quotes the whole name as it was given, extension and case included, not just the
// part that is reserved.
QString reserved(const QString &name)
{
    return QStringLiteral("Windows keeps the name \"%1\" for itself: call the file something else.").arg(name);
}

// ByteCount and UserName are left unset: validation passes without them, and storage takes the
// count from the 3000 bytes of content.
CDBRecord_File sampleFile()
{
    CDBRecord_File file;
    file.FileID = QStringLiteral("F-1");
    file.OwnerTable = QStringLiteral("customers");
    file.OwnerID = QStringLiteral("C-1");
    file.Name = QStringLiteral("Drawing.pdf");
    file.MimeType = QStringLiteral("application/pdf");
    file.Data = everyByte(3000);
    file.DateAdded = QStringLiteral("2024-03-01T10:00:00Z");
    return file;
}

} // namespace

TEST(FileName, RulesAreCheckedInOrder)
{
    struct Case
    {
        QString name;
        QString error; // empty: accepted
    };
    // The rows fix the order too. Blank, tab, blank is a missing name and not a forbidden
    // character; "." and ".." have a message of their own, though "...." falls under the rule on a
    // dot at the end. For reserved names the part before the first dot counts, without regard to
    // case or a blank behind it, so "nul.tar.gz" and "aux .txt" are refused. That part must match
    // as a whole: "console.txt" and "COM10" pass, and so does "COM0".
    const Case cases[] = {
        {QStringLiteral("Drawing rev B.pdf"), QString()},
        {QString(), QStringLiteral("A file needs a name.")},
        {QStringLiteral(" \t "), QStringLiteral("A file needs a name.")},
        {QString(200, QLatin1Char('n')), QString()},
        {QString(201, QLatin1Char('n')), QStringLiteral("The name is 201 characters; the limit is 200.")},
        {QStringLiteral("a/b.txt"), Forbidden},
        {QStringLiteral("c:drive"), Forbidden},
        {QStringLiteral("tab\there"), Forbidden},
        {QStringLiteral("line\nbreak"), Forbidden},
        {QStringLiteral("del\x7F"), Forbidden},
        {QStringLiteral("what?"), Forbidden},
        {QStringLiteral("say \"hi\""), Forbidden},
        {QStringLiteral("a|b<c>d*e\\f"), Forbidden},
        {QStringLiteral("."), QStringLiteral("\".\" is no name for a file.")},
        {QStringLiteral(".."), QStringLiteral("\"..\" is no name for a file.")},
        {QStringLiteral("report."), BlankOrDot},
        {QStringLiteral("report "), BlankOrDot},
        {QStringLiteral(" report"), BlankOrDot},
        {QStringLiteral("...."), BlankOrDot},
        {QStringLiteral("con.txt"), reserved(QStringLiteral("con.txt"))},
        {QStringLiteral("Con"), reserved(QStringLiteral("Con"))},
        {QStringLiteral("nul.tar.gz"), reserved(QStringLiteral("nul.tar.gz"))},
        {QStringLiteral("COM1"), reserved(QStringLiteral("COM1"))},
        {QStringLiteral("lpt9.log"), reserved(QStringLiteral("lpt9.log"))},
        {QStringLiteral("aux .txt"), reserved(QStringLiteral("aux .txt"))},
        {QStringLiteral("PRN"), reserved(QStringLiteral("PRN"))},
        {QStringLiteral("COM0"), QString()},
        {QStringLiteral("LPT0.txt"), QString()},
        {QStringLiteral("COM10"), QString()},
        {QStringLiteral("console.txt"), QString()},
        {QStringLiteral("CONNECT"), QString()},
        {QStringLiteral(".hidden"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CheckFileName(c.name), c.error);
    }
}

TEST(ByteSize, TextsForPeople)
{
    struct Case
    {
        qint64 bytes;
        const char *text;
    };
    // Below 1024 the bytes are given as they are, negative ones too. KB are rounded to whole
    // numbers: 1535 / 1024 is just under 1.5 and gives 1, 1536 gives 2. The unit is chosen before
    // rounding, so 1048575 reads "1024 KB" and one byte more "1.0 MB". MB have one decimal and are
    // the largest unit here: 5000000000 / 1048576 is about 4768.37, shown as 4768.4.
    const Case cases[] = {
        {0, "0 bytes"},        {1, "1 byte"},           {2, "2 bytes"},
        {-5, "-5 bytes"},      {1023, "1023 bytes"},    {1024, "1 KB"},
        {1535, "1 KB"},        {1536, "2 KB"},          {1048575, "1024 KB"},
        {1048576, "1.0 MB"},   {1101005, "1.1 MB"},     {20971520, "20.0 MB"},
        {20971521, "20.0 MB"}, {268435456, "256.0 MB"}, {5000000000LL, "4768.4 MB"},
    };
    // The decimal point does not follow the locale.
    const QLocale before;
    // German writes a decimal comma, so a text that followed the default locale would read "1,1
    // MB" and fail.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ByteSizeText(c.bytes), QString::fromLatin1(c.text));
    }
    // The default locale belongs to the whole process and would reach later tests. The loop uses
    // EXPECT_EQ, which does not return on a failure, so this line is still reached.
    QLocale::setDefault(before);
    EXPECT_EQ(DefaultFileMimeType(), QStringLiteral("application/octet-stream"));
}

TEST(FileJson, ClientsCannotSetWhatTheServerFillsIn)
{
    const QByteArray content = everyByte(1000);
    // The body claims a byteCount of 7, a size of "7 bytes" and a user name, while its content has
    // 1000 bytes. None of the three claims may reach the record.
    const QJsonObject body{{"fileId", "F-9"},   {"ownerTable", "parts"},   {"ownerId", "P-1"},
                           {"name", "a.bin"},   {"description", "d"},      {"mimeType", "x/y"},
                           {"dateAdded", "t"},  {"data", base64(content)}, {"byteCount", 7},
                           {"size", "7 bytes"}, {"userName", "mallory"}};
    CDBRecord_File file;
    QString error;
    ASSERT_TRUE(CDBRecord_File::FromJson(body, file, error)) << error.toStdString();
    EXPECT_EQ(file.Data, content);
    EXPECT_EQ(file.ByteCount, 1000);
    EXPECT_TRUE(file.UserName.isEmpty());

    const QJsonObject written = file.ToJson(true);
    EXPECT_EQ(written.value(QStringLiteral("data")).toString(), base64(content));
    // The size text is made from the byte count when the record is written; 1000 is below 1024 and
    // so stays in bytes.
    EXPECT_EQ(written.value(QStringLiteral("size")).toString(), QStringLiteral("1000 bytes"));
    EXPECT_EQ(written.value(QStringLiteral("byteCount")).toInt(), 1000);
    EXPECT_EQ(written.value(QStringLiteral("userName")).toString(), QString());
    // Without the content the key is left out altogether, not written as an empty text.
    EXPECT_FALSE(file.ToJson(false).contains(QStringLiteral("data")));

    // Both readings below fail on a wrong type, and the record must come out of them unchanged,
    // its content included.
    const QJsonObject before = file.ToJson(true);
    EXPECT_FALSE(CDBRecord_File::FromJson({{"mimeType", 3}}, file, error));
    EXPECT_EQ(error, QStringLiteral("\"mimeType\" must be a string."));
    EXPECT_FALSE(CDBRecord_File::FromJson({{"data", true}}, file, error));
    EXPECT_EQ(error, QStringLiteral("\"data\" must be base64 text."));
    EXPECT_EQ(file.ToJson(true), before);
}

// The answer text made without the content passing through a QString is the text the JSON
// writer makes of ToJson(true), also where other values look like the content's key.
TEST(FileJson, AnswerTextIsTheCompactJsonWithItsContent)
{
    // 1000, 1 and 4099 each leave one byte over a multiple of three, so each base64 text ends in
    // two padding signs; the single byte 0xff becomes "/w==". In the last row the quotes and the
    // backslash must be escaped and a letter lies outside ASCII, so the description's bytes in the
    // answer differ in number from its characters.
    const struct
    {
        const char *what;
        QString description;
        QByteArray content;
    } cases[] = {
        {"plain", QStringLiteral("drawing"), everyByte(1000)},
        {"one byte", QStringLiteral("x"), QByteArray(1, '\xff')},
        {"a description like the key", QStringLiteral("\"data\":\"\" and \\ \u00e4"), everyByte(4099)},
    };
    for (const auto &c : cases) {
        CDBRecord_File file;
        file.FileID = QStringLiteral("F-1");
        file.OwnerTable = QStringLiteral("parts");
        file.OwnerID = QStringLiteral("P-1");
        file.Name = QStringLiteral("a.bin");
        file.Description = c.description;
        file.MimeType = QStringLiteral("x/y");
        file.Data = c.content;
        // Neither the JSON reader nor storage runs here to fill in the count, so it is set to
        // match the content.
        file.ByteCount = int(c.content.size());
        file.DateAdded = QStringLiteral("2026-01-01T00:00:00.000Z");
        EXPECT_EQ(file.ToJsonTextWithData(), QJsonDocument(file.ToJson(true)).toJson(QJsonDocument::Compact)) << c.what;
    }
}

TEST(FileValidation, GivesTheFirstFailingCheck)
{
    // This is 20 * 1024 * 1024. The limit is handed to Validate with each call and is not part of
    // the record.
    const int maximum = 20971520;
    struct Case
    {
        const char *name;
        // A row keeps only the change, so the contents of 20 MB are made when their row runs and
        // are gone after it.
        std::function<void(CDBRecord_File &)> change;
        QString error;
    };
    // A missing type is accepted, while one with a tab or a letter outside ASCII is refused. The
    // maximum itself still passes. One byte over is 20971521, which rounds to 20.0 MB like the
    // limit, so the message shows the same figure twice.
    const Case cases[] = {
        {"a sound file", [](CDBRecord_File &) {}, QString()},
        {"a supplier's file", [](CDBRecord_File &f) { f.OwnerTable = QStringLiteral("suppliers"); },
         QStringLiteral("A file belongs to a part, a product, a customer or a manufacturer (ownerTable \"parts\", "
                        "\"products\", \"customers\" or \"manufacturers\").")},
        {"no owner", [](CDBRecord_File &f) { f.OwnerID.clear(); }, QStringLiteral("Owner ID is required.")},
        {"a reserved name", [](CDBRecord_File &f) { f.Name = QStringLiteral("CON.pdf"); },
         reserved(QStringLiteral("CON.pdf"))},
        {"a long description", [](CDBRecord_File &f) { f.Description = QString(2049, QLatin1Char('d')); },
         QStringLiteral("Description is 2049 characters; the limit is 2048.")},
        {"a long type", [](CDBRecord_File &f) { f.MimeType = QString(101, QLatin1Char('t')); },
         QStringLiteral("Type is 101 characters; the limit is 100.")},
        {"a tab in the type", [](CDBRecord_File &f) { f.MimeType = QStringLiteral("text/\tplain"); },
         QStringLiteral("The file's type is no type a file can have.")},
        {"an accent in the type", [](CDBRecord_File &f) { f.MimeType = QStringLiteral("text/pl\u00E4in"); },
         QStringLiteral("The file's type is no type a file can have.")},
        {"no type", [](CDBRecord_File &f) { f.MimeType.clear(); }, QString()},
        {"empty", [](CDBRecord_File &f) { f.Data.clear(); }, QStringLiteral("The file is empty.")},
        {"exactly the maximum", [&](CDBRecord_File &f) { f.Data = QByteArray(maximum, 'x'); }, QString()},
        {"one byte over", [&](CDBRecord_File &f) { f.Data = QByteArray(maximum + 1, 'x'); },
         QStringLiteral("The file is 20.0 MB; the server takes files of up to 20.0 MB.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh sample, so no change carries over into the next.
        CDBRecord_File file = sampleFile();
        c.change(file);
        QString error;
        // The result and the message must agree: true goes with an empty message, false with
        // exactly the expected one.
        EXPECT_EQ(file.Validate(error, maximum), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
}

class FileStorage : public CatalogueDbTest
{
protected:
    // The files added here share their content and owner table and differ in ID, name and, where
    // given, owner ID, which is what the listing sorts and selects by.
    void add(const QString &id, const QString &name, const QString &owner = QStringLiteral("C-1"))
    {
        CDBRecord_File file = sampleFile();
        file.FileID = id;
        file.Name = name;
        file.OwnerID = owner;
        QString error;
        ASSERT_EQ(CDBAccess_Files::Insert(*Db, file, error), DBResult::Done) << error.toStdString();
    }

    QStringList listed(int limit)
    {
        QList<CDBRecord_File> files;
        QString error;
        EXPECT_EQ(CDBAccess_Files::ListByOwner(*Db, QStringLiteral("customers"), QStringLiteral("C-1"), files, error,
                                               limit),
                  DBResult::Done);
        QStringList ids;
        for (const CDBRecord_File &file : files) {
            // Each stored file has 3000 bytes, so empty Data shows that a listing leaves the
            // content out.
            EXPECT_TRUE(file.Data.isEmpty());
            ids.append(file.FileID);
        }
        return ids;
    }
};

TEST_P(FileStorage, KeepsTheContentAndWhoAddedIt)
{
    CDBRecord_File file = sampleFile();
    // A wrong count on purpose: what is read back must be the 3000 bytes of the content.
    file.ByteCount = 1;
    file.UserName = QStringLiteral("ann");
    QString error;
    ASSERT_EQ(CDBAccess_Files::Insert(*Db, file, error), DBResult::Done) << error.toStdString();

    CDBRecord_File read;
    ASSERT_EQ(CDBAccess_Files::Get(*Db, QStringLiteral("F-1"), true, read, error), DBResult::Done);
    EXPECT_EQ(read.Data, file.Data);
    EXPECT_EQ(read.ByteCount, 3000);
    EXPECT_EQ(read.UserName, QStringLiteral("ann"));
    EXPECT_EQ(read.ToJson(false), [&] {
        CDBRecord_File expected = file;
        expected.ByteCount = 3000;
        return expected.ToJson(false);
    }());
    // The record still holds the content from the reading before, so Data is empty only if Get
    // clears it.
    ASSERT_EQ(CDBAccess_Files::Get(*Db, QStringLiteral("F-1"), false, read, error), DBResult::Done);
    EXPECT_TRUE(read.Data.isEmpty());

    // The sample's ID F-1 is taken. The different name does not help, as the ID alone decides; two
    // files may share a name, as the listing test below shows.
    CDBRecord_File other = sampleFile();
    other.Name = QStringLiteral("Other.pdf");
    EXPECT_EQ(CDBAccess_Files::Insert(*Db, other, error), DBResult::Exists);
    // This record was last read without its content. Updating from it changes the name but neither
    // the type, which stays application/pdf, nor the stored bytes; if an update wrote Data,
    // renaming a file would empty it.
    read.Name = QStringLiteral("Renamed.pdf");
    read.Description = QStringLiteral("new");
    read.MimeType = QStringLiteral("text/plain");
    ASSERT_EQ(CDBAccess_Files::Update(*Db, read, error), DBResult::Done);
    ASSERT_EQ(CDBAccess_Files::Get(*Db, QStringLiteral("F-1"), true, read, error), DBResult::Done);
    EXPECT_EQ(read.Name, QStringLiteral("Renamed.pdf"));
    EXPECT_EQ(read.MimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(read.Data, file.Data);

    EXPECT_EQ(CDBAccess_Files::Delete(*Db, QStringLiteral("F-2"), error), DBResult::NotFound);
    read.FileID = QStringLiteral("F-2");
    EXPECT_EQ(CDBAccess_Files::Update(*Db, read, error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_Files::Delete(*Db, QStringLiteral("F-1"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_Files::Get(*Db, QStringLiteral("F-1"), false, read, error), DBResult::NotFound);
}

TEST_P(FileStorage, ListsByNameCaseBlindThenExactlyThenById)
{
    add(QStringLiteral("3"), QStringLiteral("b.pdf"));
    add(QStringLiteral("2"), QStringLiteral("A.pdf"));
    add(QStringLiteral("4"), QStringLiteral("a.pdf"));
    add(QStringLiteral("1"), QStringLiteral("a.pdf"));
    add(QStringLiteral("5"), QStringLiteral("A.pdf"), QStringLiteral("C-2"));
    // Ignoring case, four names are "a.pdf" and one is "b.pdf". Compared exactly, "A.pdf" comes
    // before "a.pdf", so 2 leads; 1 and 4 have the same name and follow by ID. File 5 belongs to
    // C-2 and is not listed.
    EXPECT_EQ(listed(1000), (QStringList{"2", "1", "4", "3"}));
    // The limit cuts the sorted list and so keeps its first two entries.
    EXPECT_EQ(listed(2), (QStringList{"2", "1"}));
    EXPECT_TRUE(listed(0).isEmpty());
    // A negative limit gives nothing, just as zero does; it does not mean "no limit".
    EXPECT_TRUE(listed(-3).isEmpty());

    QString error;
    EXPECT_EQ(CDBAccess_Files::DeleteByOwner(*Db, QStringLiteral("customers"), QStringLiteral("C-1"), error),
              DBResult::Done);
    EXPECT_TRUE(listed(1000).isEmpty());
    // Deleting for an owner with no files left is still Done, unlike Delete with an unknown ID,
    // which answers NotFound.
    EXPECT_EQ(CDBAccess_Files::DeleteByOwner(*Db, QStringLiteral("customers"), QStringLiteral("C-1"), error),
              DBResult::Done);
}

// TEST_P tests run only for a suite that is instantiated with its parameters, so a new fixture of
// this kind needs a line like this one.
CATALOGUE_ON_EVERY_BACKEND(FileStorage);
