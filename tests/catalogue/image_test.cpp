/*
 * Checks a catalogue picture all the way from its raw bytes to its row in the database. The first
 * tests need no database: they run tables of cases through type sniffing, base64 decoding, the
 * JSON form and validation. The ImageStorage tests then build records from samplePicture, store
 * them through CDBAccess_Images and read them back to see what was kept, changed or refused. Where
 * the number of statements matters, a CountingConnection is wrapped round the fixture's
 * connection, and its recorded statements are cleared between measurements. Insert accepts records
 * that Validate would refuse, so the two are tested apart.
 */
#include "cataloguedb.h"
#include "mediafixtures.h"

#include "server/catalogue/base64field.h"
#include "server/catalogue/image.h"
#include "server/db/tables.h"
#include "support/failingconnection.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Passes Validate as it stands, so a test that changes one field can put a refusal down to that
// field. Data is a PNG because it has to agree with MimeType; the thumbnail may be of the other
// type. ByteCount is left at its default, since storage counts the bytes itself.
CDBRecord_Image samplePicture()
{
    CDBRecord_Image image;
    image.ImageID = QStringLiteral("I-1");
    image.OwnerTable = QStringLiteral("parts");
    image.OwnerID = QStringLiteral("P-1");
    image.Name = QStringLiteral("Front");
    image.MimeType = QStringLiteral("image/png");
    image.Width = 640;
    image.Height = 480;
    image.Data = png();
    image.Thumbnail = png(200);
    image.DateAdded = QStringLiteral("2024-03-01T10:00:00Z");
    return image;
}

// Passes every statement on and counts those that begin with a given text.
using CountingConnection = testsupport::FailingConnection;

} // namespace

// Three leading bytes settle a JPEG and eight a PNG; one byte fewer gives an empty type. No
// complete picture is needed for an answer, so a recognised type does not mean that the rest of
// the bytes can be decoded.
TEST(ImageType, IsToldByTheFirstBytesOnly)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString type;
    };
    // The lengths are written out because QByteArray would otherwise stop at the first zero byte.
    // The WebP header has three zeros after \x10 and would shrink from 16 bytes to 5.
    const Case cases[] = {
        {"JPEG prefix alone", QByteArray("\xFF\xD8\xFF", 3), QStringLiteral("image/jpeg")},
        {"JPEG", jpeg(), QStringLiteral("image/jpeg")},
        {"PNG", png(), QStringLiteral("image/png")},
        {"PNG signature alone", QByteArray("\x89PNG\r\n\x1A\n", 8), QStringLiteral("image/png")},
        {"PNG signature one byte short", QByteArray("\x89PNG\r\n\x1A", 7), QString()},
        {"two JPEG bytes", QByteArray("\xFF\xD8", 2), QString()},
        {"GIF", gif(), QString()},
        {"WebP", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), QString()},
        {"nothing", QByteArray(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SniffImageType(c.bytes), c.type);
    }
}

// An absent key, null and empty text all succeed with empty bytes, so a caller that needs a
// picture has to check for emptiness itself. A value that is not text and text that is not base64
// give different errors, both naming the key.
TEST(Base64Field, ReadsStrictStandardBase64Only)
{
    struct Case
    {
        const char *name;
        QJsonValue value; // undefined: the key is absent
        bool ok;
        QByteArray bytes;
        QString error;
    };
    const QString invalid = QStringLiteral("\"data\" is not valid base64.");
    const QString notText = QStringLiteral("\"data\" must be base64 text.");
    // "QUI=" holds 16, 20 and 8 in six-bit groups, which makes 0x41 0x42, "AB". "+/+/" holds 62,
    // 63, 62, 63, which makes FB FF BF and covers the two signs that the URL alphabet replaces.
    // U+0141 is chosen because its low byte is 0x41, the letter A: dropping the high byte would
    // turn the text into the valid "QUAD".
    const Case cases[] = {
        {"absent", QJsonValue(QJsonValue::Undefined), true, QByteArray(), QString()},
        {"null", QJsonValue(QJsonValue::Null), true, QByteArray(), QString()},
        {"empty text", QStringLiteral(""), true, QByteArray(), QString()},
        {"padded", QStringLiteral("QUI="), true, QByteArray("AB"), QString()},
        {"every alphabet sign", QStringLiteral("+/+/"), true, QByteArray("\xFB\xFF\xBF", 3), QString()},
        {"a blank inside", QStringLiteral("QU JD"), false, QByteArray(), invalid},
        {"a line break at the end", QStringLiteral("QUJD\n"), false, QByteArray(), invalid},
        {"pad out of place", QStringLiteral("QQ=a"), false, QByteArray(), invalid},
        {"too much padding", QStringLiteral("Q==="), false, QByteArray(), invalid},
        {"URL alphabet", QStringLiteral("-_-_"), false, QByteArray(), invalid},
        {"a letter beyond Latin-1", QStringLiteral("QU\u0141D"), false, QByteArray(), invalid},
        {"a number", QJsonValue(12), false, QByteArray(), notText},
        {"an array", QJsonArray{QStringLiteral("QUJD")}, false, QByteArray(), notText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json;
        // Leaves the key out for the first case, so that a missing key and an explicit null are
        // tested as two different inputs.
        if (!c.value.isUndefined())
            json.insert(QStringLiteral("data"), c.value);
        // Starting from a known text shows both halves of the contract: success replaces the old
        // bytes, even with nothing when the field is absent, and failure leaves them alone.
        QByteArray bytes("untouched");
        QString error;
        ASSERT_EQ(DecodeBase64Field(json, QStringLiteral("data"), bytes, error), c.ok) << error.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes, c.ok ? c.bytes : QByteArray("untouched"));
    }
    // Both results are the whole groups of three bytes times four, plus 65536 for the rest of the
    // body. For 5 bytes that is 1 * 4 + 65536 = 65540; for 20971520 it is 6990506 * 4 + 65536 =
    // 28027560. The division rounds down.
    EXPECT_EQ(base64BodyBytes(20971520), 28027560);
    EXPECT_EQ(base64BodyBytes(5), 65540);
}

// The body claims a byteCount of 3 for a picture of 5000 bytes. FromJson must ignore the claim and
// count the decoded data, so that a client cannot make the count disagree with the picture.
TEST(ImageJson, CarriesBytesAsBase64AndSetsTheByteCountItself)
{
    const QByteArray picture = jpeg(5000);
    const QByteArray thumbnail = png(300);
    const QJsonObject body{{"imageId", "I-9"},
                           {"ownerTable", "products"},
                           {"ownerId", "PR-1"},
                           {"name", "Side"},
                           {"description", "from left"},
                           {"mimeType", "image/jpeg"},
                           {"width", 800},
                           {"height", 600},
                           {"byteCount", 3},
                           {"dateAdded", "x"},
                           {"thumbnail", base64(thumbnail)},
                           {"data", base64(picture)}};
    CDBRecord_Image image;
    QString error;
    ASSERT_TRUE(CDBRecord_Image::FromJson(body, image, error)) << error.toStdString();
    EXPECT_EQ(image.Data, picture);
    EXPECT_EQ(image.Thumbnail, thumbnail);
    EXPECT_EQ(image.ByteCount, 5000);
    EXPECT_EQ(image.Width, 800);
    EXPECT_EQ(image.DateAdded, QStringLiteral("x"));

    // The flag of ToJson decides whether the full picture is written. Without it the "data" key is
    // missing altogether rather than empty, while the thumbnail and the byte count are still
    // there.
    QJsonObject written = image.ToJson(false);
    EXPECT_FALSE(written.contains(QStringLiteral("data")));
    EXPECT_EQ(written.value(QStringLiteral("thumbnail")).toString(), base64(thumbnail));
    EXPECT_EQ(written.value(QStringLiteral("byteCount")).toInt(), 5000);
    written = image.ToJson(true);
    EXPECT_EQ(written.value(QStringLiteral("data")).toString(), base64(picture));
    // Comparing whole objects also catches a key that is lost or added on the way. Apart from the
    // corrected byteCount, reading and writing must give back exactly what was sent, so a new
    // field in ToJson needs an entry in the body above.
    QJsonObject expected = body;
    expected.insert(QStringLiteral("byteCount"), 5000);
    EXPECT_EQ(written, expected);

    // Width and height that are not whole 32-bit numbers read as 0, without an error.
    struct Size
    {
        QJsonValue width;
        int read;
    };
    // 3e9 is a whole number but lies above 2147483647, the largest 32-bit int, so it reads as 0
    // like the fraction, the text and the boolean. -1 is a whole 32-bit number and comes through
    // unchanged; refusing it is left to validation.
    const Size sizes[] = {{QStringLiteral("640"), 0}, {640.5, 0}, {true, 0}, {3e9, 0}, {-1, -1}, {100000, 100000}};
    for (const Size &s : sizes) {
        CDBRecord_Image read;
        ASSERT_TRUE(CDBRecord_Image::FromJson({{"width", s.width}}, read, error));
        EXPECT_EQ(read.Width, s.read);
        EXPECT_TRUE(read.Data.isEmpty());
    }

    // A failed read leaves the record as it was.
    const CDBRecord_Image before = image;
    // The picture in this body is valid and only the name is wrong. If FromJson filled the record
    // field by field, the new Data could already be in place when the name fails.
    EXPECT_FALSE(CDBRecord_Image::FromJson({{"name", 5}, {"data", base64(png())}}, image, error));
    EXPECT_EQ(error, QStringLiteral("\"name\" must be a string."));
    EXPECT_FALSE(CDBRecord_Image::FromJson({{"data", "QU JD"}}, image, error));
    EXPECT_EQ(error, QStringLiteral("\"data\" is not valid base64."));
    // ToJson(true) includes the picture, so this one comparison covers the bytes as well as the
    // texts after both failed reads.
    EXPECT_EQ(image.ToJson(true), before.ToJson(true));

    // A record without a thumbnail still writes the key, as empty text. An absent key would give
    // an undefined value here and null would give a null one, and neither equals the empty string.
    CDBRecord_Image bare;
    EXPECT_EQ(bare.ToJson(false).value(QStringLiteral("thumbnail")), QJsonValue(QStringLiteral("")));
}

// Validate returns true exactly when it leaves no error text. The limit on the picture is passed
// in by the caller, whereas the thumbnail's limit of 102400 bytes and the largest side of 100000
// are fixed.
TEST(ImageValidation, GivesTheFirstFailingCheck)
{
    // Small, so that the boundary cases need only 2048 and 2049 bytes. Sizes in the messages are
    // in whole KB: 2049 / 1024 shows as 2, which is why a picture one byte over reads "2 KB; the
    // limit is 2 KB".
    const int maximum = 2048;
    const QString belongs = QStringLiteral(
        "An image belongs to a part, a product, a variant of a product or an assembly template (ownerTable "
        "\"parts\", \"products\", \"productVariants\" or \"assemblyTemplates\").");
    const QString implausible = QStringLiteral("The picture's width and height are not plausible.");
    struct Case
    {
        const char *name;
        std::function<void(CDBRecord_Image &)> change;
        QString error; // empty: accepted
    };
    // Each entry changes the sound sample in one respect. Owner tables and MIME types are compared
    // with their exact case, so "Parts" and "IMAGE/PNG" are refused. An empty type appears in the
    // message as "(no type given)". The picture is required, but a missing thumbnail is accepted.
    const Case cases[] = {
        {"a sound picture", [](CDBRecord_Image &) {}, QString()},
        {"an owner table in other case", [](CDBRecord_Image &i) { i.OwnerTable = QStringLiteral("Parts"); }, belongs},
        {"an assembly", [](CDBRecord_Image &i) { i.OwnerTable = QStringLiteral("assemblies"); }, belongs},
        {"a variant", [](CDBRecord_Image &i) { i.OwnerTable = QStringLiteral("productVariants"); }, QString()},
        {"no image ID", [](CDBRecord_Image &i) { i.ImageID.clear(); }, QStringLiteral("Image ID is required.")},
        {"a blank name", [](CDBRecord_Image &i) { i.Name = QStringLiteral("  "); },
         QStringLiteral("Name is required.")},
        {"no picture", [](CDBRecord_Image &i) { i.Data.clear(); }, QStringLiteral("The image has no picture.")},
        {"exactly the maximum", [&](CDBRecord_Image &i) { i.Data = png(maximum); }, QString()},
        {"one byte over", [&](CDBRecord_Image &i) { i.Data = png(maximum + 1); },
         QStringLiteral("The picture is 2 KB; the limit is 2 KB.")},
        {"a GIF", [](CDBRecord_Image &i) { i.Data = gif(); },
         QStringLiteral("The picture is neither a JPEG nor a PNG file.")},
        {"a PNG said to be a JPEG", [](CDBRecord_Image &i) { i.MimeType = QStringLiteral("image/jpeg"); },
         QStringLiteral("The picture is image/png, not image/jpeg.")},
        {"the type in capitals", [](CDBRecord_Image &i) { i.MimeType = QStringLiteral("IMAGE/PNG"); },
         QStringLiteral("The picture is image/png, not IMAGE/PNG.")},
        {"no type", [](CDBRecord_Image &i) { i.MimeType.clear(); },
         QStringLiteral("The picture is image/png, not (no type given).")},
        {"a thumbnail of the limit", [](CDBRecord_Image &i) { i.Thumbnail = jpeg(102400); }, QString()},
        {"a thumbnail one byte over", [](CDBRecord_Image &i) { i.Thumbnail = png(102401); },
         QStringLiteral("The thumbnail is 100 KB; the limit is 100 KB.")},
        {"a GIF thumbnail", [](CDBRecord_Image &i) { i.Thumbnail = gif(); },
         QStringLiteral("The thumbnail is neither a JPEG nor a PNG file.")},
        {"no thumbnail", [](CDBRecord_Image &i) { i.Thumbnail.clear(); }, QString()},
        {"the largest width, no height",
         [](CDBRecord_Image &i) {
             i.Width = 100000;
             // Zero has to be accepted as a size, because that is what FromJson stores for a width
             // or height it cannot read.
             i.Height = 0;
         },
         QString()},
        {"too wide", [](CDBRecord_Image &i) { i.Width = 100001; }, implausible},
        {"a negative height", [](CDBRecord_Image &i) { i.Height = -1; }, implausible},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for every case keeps one change from leaking into the next.
        CDBRecord_Image image = samplePicture();
        c.change(image);
        QString error;
        EXPECT_EQ(image.Validate(error, maximum), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }

    // A change looks at the stored values only, not at the picture.
    CDBRecord_Image stored = samplePicture();
    // Validate refuses a record with empty Data, as the table above shows. ValidateValues must
    // not, because a change of name or description can be checked on a record that was loaded
    // without its picture.
    stored.Data.clear();
    stored.MimeType = QStringLiteral("image/gif");
    QString error;
    EXPECT_TRUE(stored.ValidateValues(error)) << error.toStdString();
}

// Tests of this fixture use the connection Db from CatalogueDbTest. Its helpers set just the
// fields that decide ownership and order, and take the rest from samplePicture.
class ImageStorage : public CatalogueDbTest
{
protected:
    CDBRecord_Image picture(const QString &id, const QString &owner, const QString &date, const QByteArray &thumbnail)
    {
        CDBRecord_Image image = samplePicture();
        image.ImageID = id;
        image.OwnerID = owner;
        image.DateAdded = date;
        image.Thumbnail = thumbnail;
        return image;
    }

    // A null db means the fixture's own connection. The ASSERT makes the function return void, and
    // on failure it leaves only this helper: the calling test goes on, so later checks may fail as
    // a consequence of the first message.
    void add(const CDBRecord_Image &image, IDatabaseConnection *db = nullptr)
    {
        QString error;
        ASSERT_EQ(CDBAccess_Images::Insert(db ? *db : *Db, image, error), DBResult::Done) << error.toStdString();
    }

    QStringList idsOf(const QList<CDBRecord_Image> &images)
    {
        QStringList ids;
        for (const CDBRecord_Image &image : images)
            ids.append(image.ImageID);
        return ids;
    }
};

// The record is stored with a wrong ByteCount of 5, yet the count read back is the size of Data.
// The stored count is therefore taken from the bytes, whatever the caller put in the field.
TEST_P(ImageStorage, KeepsTheBytesAndCountsThemItself)
{
    CDBRecord_Image image = samplePicture();
    image.ByteCount = 5;
    add(image);

    CDBRecord_Image read;
    QString error;
    ASSERT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-1"), true, read, error), DBResult::Done)
        << error.toStdString();
    EXPECT_EQ(read.Data, image.Data);
    EXPECT_EQ(read.Thumbnail, image.Thumbnail);
    EXPECT_EQ(read.ByteCount, image.Data.size());
    EXPECT_EQ(read.Width, 640);
    EXPECT_EQ(read.MimeType, QStringLiteral("image/png"));

    // The record still holds the picture from the read before, so empty Data shows that Get clears
    // it when the picture is not asked for, instead of leaving old bytes beside new values.
    ASSERT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-1"), false, read, error), DBResult::Done);
    EXPECT_TRUE(read.Data.isEmpty());
    EXPECT_EQ(read.Thumbnail, image.Thumbnail);
    EXPECT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-2"), false, read, error), DBResult::NotFound);

    // A second picture with the same ID leaves the first as it was.
    CDBRecord_Image again = samplePicture();
    again.Name = QStringLiteral("Other");
    again.Data = jpeg();
    // A taken ID is reported as Exists, apart from other failures, and nothing is overwritten;
    // replacing a picture cannot be done by inserting it again.
    EXPECT_EQ(CDBAccess_Images::Insert(*Db, again, error), DBResult::Exists);
    ASSERT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-1"), true, read, error), DBResult::Done);
    EXPECT_EQ(read.Name, QStringLiteral("Front"));
    EXPECT_EQ(read.Data, image.Data);

    // Empty texts and bytes are stored as empty, not NULL.
    CDBRecord_Image sparse;
    // Name, type and both pictures are unset here and the insert still succeeds, so callers have
    // to validate before they store. The unset name is a null QString in memory and must come back
    // as empty but not null.
    sparse.ImageID = QStringLiteral("I-3");
    sparse.OwnerTable = QStringLiteral("parts");
    sparse.OwnerID = QStringLiteral("P-1");
    add(sparse);
    ASSERT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-3"), true, read, error), DBResult::Done);
    EXPECT_FALSE(read.Name.isNull());
    EXPECT_EQ(read.ByteCount, 0);
}

// Update takes the ID to find the row and writes the name and description. The other fields of the
// record passed in are ignored without an error, so a caller that sends a new picture or owner
// gets Done although those stay as they were.
TEST_P(ImageStorage, ChangesNameAndDescriptionOnly)
{
    add(samplePicture());
    CDBRecord_Image changed = samplePicture();
    changed.Name = QStringLiteral("Back");
    changed.Description = QStringLiteral("seen from behind");
    changed.MimeType = QStringLiteral("image/jpeg");
    changed.OwnerID = QStringLiteral("P-2");
    changed.Data = jpeg();
    QString error;
    ASSERT_EQ(CDBAccess_Images::Update(*Db, changed, error), DBResult::Done) << error.toStdString();
    CDBRecord_Image read;
    ASSERT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-1"), true, read, error), DBResult::Done);
    EXPECT_EQ(read.Name, QStringLiteral("Back"));
    EXPECT_EQ(read.Description, QStringLiteral("seen from behind"));
    EXPECT_EQ(read.MimeType, QStringLiteral("image/png"));
    EXPECT_EQ(read.OwnerID, QStringLiteral("P-1"));
    EXPECT_EQ(read.Data, samplePicture().Data);

    // Wrapping the connection shows that a missing ID is noticed before any write: the counts of
    // statements beginning with UPDATE and DELETE stay at 0 for both calls.
    CountingConnection counted(*Db);
    changed.ImageID = QStringLiteral("missing");
    EXPECT_EQ(CDBAccess_Images::Update(counted, changed, error), DBResult::NotFound);
    EXPECT_EQ(CDBAccess_Images::Delete(counted, QStringLiteral("missing"), error), DBResult::NotFound);
    EXPECT_EQ(counted.count(QStringLiteral("UPDATE")) + counted.count(QStringLiteral("DELETE")), 0);

    EXPECT_EQ(CDBAccess_Images::Delete(*Db, QStringLiteral("I-1"), error), DBResult::Done);
    EXPECT_EQ(CDBAccess_Images::Get(*Db, QStringLiteral("I-1"), false, read, error), DBResult::NotFound);
    // The owner's last picture was deleted just above. DeleteByOwner reports Done when there is
    // nothing to delete, unlike Delete with an unknown ID, so an owner can be removed without
    // first asking whether it has pictures.
    EXPECT_EQ(CDBAccess_Images::DeleteByOwner(*Db, QStringLiteral("parts"), QStringLiteral("P-1"), error),
              DBResult::Done);
}

// Pictures come by date and then by ID. The rows go in as c, b, a to tell this from insertion
// order: b is a day older, and a and c share a date, so the ID puts a first. Picture d is the
// oldest of them but belongs to another owner.
TEST_P(ImageStorage, ListsTheOldestPicturesOfOneOwner)
{
    add(picture(QStringLiteral("c"), QStringLiteral("P-1"), QStringLiteral("2024-03-02T00:00:00Z"), {}));
    add(picture(QStringLiteral("b"), QStringLiteral("P-1"), QStringLiteral("2024-03-01T00:00:00Z"), {}));
    add(picture(QStringLiteral("a"), QStringLiteral("P-1"), QStringLiteral("2024-03-02T00:00:00Z"), {}));
    add(picture(QStringLiteral("d"), QStringLiteral("P-2"), QStringLiteral("2024-01-01T00:00:00Z"), {}));

    QList<CDBRecord_Image> list;
    QString error;
    const QString parts = QStringLiteral("parts");
    ASSERT_EQ(CDBAccess_Images::ListByOwner(*Db, parts, QStringLiteral("P-1"), list, error, 1000), DBResult::Done);
    EXPECT_EQ(idsOf(list), (QStringList{"b", "a", "c"}));
    EXPECT_TRUE(list.first().Data.isEmpty());
    ASSERT_EQ(CDBAccess_Images::ListByOwner(*Db, parts, QStringLiteral("P-1"), list, error, 2), DBResult::Done);
    EXPECT_EQ(idsOf(list), (QStringList{"b", "a"}));
    // A limit of zero or less means no pictures, not "no limit". The list still holds two entries
    // from the call before, so it must also be emptied.
    for (int limit : {0, -1}) {
        ASSERT_EQ(CDBAccess_Images::ListByOwner(*Db, parts, QStringLiteral("P-1"), list, error, limit), DBResult::Done);
        EXPECT_TRUE(list.isEmpty());
    }
    // The same owner ID under another table finds nothing: an owner is the pair of table and ID,
    // never the ID alone.
    ASSERT_EQ(CDBAccess_Images::ListByOwner(*Db, QStringLiteral("products"), QStringLiteral("P-1"), list, error, 9),
              DBResult::Done);
    EXPECT_TRUE(list.isEmpty());
}

// P-2's two pictures share a date, and "5" is inserted before "4", so the expected thumbnail
// depends on the ID deciding the tie. P-3 has no picture and gets no entry in the result, rather
// than an empty one.
TEST_P(ImageStorage, ThumbnailsOfSeveralOwnersComeInOneCall)
{
    const QByteArray first = png(100);
    const QByteArray second = jpeg(120);
    const QByteArray late = jpeg(140);
    // P-1's oldest picture has no thumbnail: the next one serves.
    add(picture(QStringLiteral("1"), QStringLiteral("P-1"), QStringLiteral("2024-01-01T00:00:00Z"), {}));
    add(picture(QStringLiteral("2"), QStringLiteral("P-1"), QStringLiteral("2024-01-02T00:00:00Z"), first));
    add(picture(QStringLiteral("3"), QStringLiteral("P-1"), QStringLiteral("2024-01-03T00:00:00Z"), late));
    add(picture(QStringLiteral("5"), QStringLiteral("P-2"), QStringLiteral("2024-01-01T00:00:00Z"), late));
    add(picture(QStringLiteral("4"), QStringLiteral("P-2"), QStringLiteral("2024-01-01T00:00:00Z"), second));

    CountingConnection counted(*Db);
    QHash<QString, QByteArray> icons;
    QString error;
    ASSERT_EQ(CDBAccess_Images::ThumbnailsOfOwners(counted, QStringLiteral("parts"),
                                                   {QStringLiteral("P-1"), QStringLiteral("P-2"),
                                                    QStringLiteral("P-3")},
                                                   icons, error),
              DBResult::Done)
        << error.toStdString();
    EXPECT_EQ(icons.size(), 2);
    EXPECT_EQ(icons.value(QStringLiteral("P-1")), first);
    EXPECT_EQ(icons.value(QStringLiteral("P-2")), second);
    EXPECT_EQ(counted.statements.size(), 1);

    // Nothing to look up, or a table without icons: no statement at all.
    counted.statements.clear();
    // A leftover entry shows that the result is emptied even when the call returns before running
    // a statement.
    icons.insert(QStringLiteral("stale"), QByteArray("x"));
    EXPECT_EQ(CDBAccess_Images::ThumbnailsOfOwners(counted, QStringLiteral("parts"), {}, icons, error), DBResult::Done);
    EXPECT_TRUE(icons.isEmpty());
    EXPECT_EQ(CDBAccess_Images::ThumbnailsOfOwners(counted, QStringLiteral("productVariants"), {QStringLiteral("P-1")},
                                                   icons, error),
              DBResult::Done);
    EXPECT_TRUE(icons.isEmpty());
    EXPECT_TRUE(counted.statements.isEmpty());
}

// An assembly has no picture of its own here; its icon is found through TemplateID. A-1 and A-2
// share one template and both get its icon. A-3 names no template, A-4 names one whose ID has a
// picture only under "parts", and A-none has no row, so those three are left out.
TEST_P(ImageStorage, AssembliesShowTheirTemplatesThumbnail)
{
    const QByteArray icon = png(90);
    CDBRecord_Image templatePicture =
        picture(QStringLiteral("t"), QStringLiteral("T-1"), QStringLiteral("2024-01-01T00:00:00Z"), icon);
    templatePicture.OwnerTable = QStringLiteral("assemblyTemplates");
    add(templatePicture);
    // A part with the same ID as the template must not be taken for it.
    add(picture(QStringLiteral("p"), QStringLiteral("T-2"), QStringLiteral("2024-01-01T00:00:00Z"), jpeg(80)));
    const struct
    {
        const char *id;
        const char *templateId;
    } assemblies[] = {{"A-1", "T-1"}, {"A-2", "T-1"}, {"A-3", ""}, {"A-4", "T-2"}};
    for (const auto &a : assemblies) {
        QString error;
        ASSERT_TRUE(insertFilledRow(*Db, AssembliesTableTemplate(),
                                    {{QStringLiteral("ID"), QString::fromLatin1(a.id)},
                                     {QStringLiteral("TemplateID"), QString::fromLatin1(a.templateId)}},
                                    error))
            << error.toStdString();
    }

    QHash<QString, QByteArray> icons;
    QString error;
    ASSERT_EQ(CDBAccess_Images::ThumbnailsOfOwners(*Db, QStringLiteral("assemblies"),
                                                   {"A-1", "A-2", "A-3", "A-4", "A-none"}, icons, error),
              DBResult::Done)
        << error.toStdString();
    EXPECT_EQ(icons.keys().size(), 2);
    EXPECT_EQ(icons.value(QStringLiteral("A-1")), icon);
    EXPECT_EQ(icons.value(QStringLiteral("A-2")), icon);
}

// 250 owners are read in groups of 100, 100 and 50, so each kind of lookup takes three statements.
// Keeping to groups bounds the number of values bound to one statement, however many owners are
// asked for.
TEST_P(ImageStorage, ManyOwnersAreReadAHundredAtATime)
{
    QString error;
    // Puts the 750 inserts, three in each of 250 rounds, into one transaction so that they are not
    // committed one by one.
    ASSERT_TRUE(Db->BeginTransaction(error)) << error.toStdString();
    QStringList parts;
    QStringList assemblies;
    for (int i = 0; i < 250; ++i) {
        parts.append(QStringLiteral("P-%1").arg(i));
        assemblies.append(QStringLiteral("A-%1").arg(i));
        // The picture sizes grow with i, so each owner has a thumbnail of its own length and a
        // mix-up between owners or groups shows. P-249 has 20 + 249 = 269 bytes. The template with
        // the same ID gets a JPEG instead, which tells the two owner tables apart.
        add(picture(QStringLiteral("I-%1").arg(i), parts.last(), QStringLiteral("2024-01-01T00:00:00Z"), png(20 + i)));
        CDBRecord_Image templatePicture =
            picture(QStringLiteral("T-%1").arg(i), parts.last(), QStringLiteral("2024-01-01T00:00:00Z"), jpeg(20 + i));
        templatePicture.OwnerTable = QStringLiteral("assemblyTemplates");
        add(templatePicture);
        ASSERT_TRUE(
            insertFilledRow(*Db, AssembliesTableTemplate(),
                            {{QStringLiteral("ID"), assemblies.last()}, {QStringLiteral("TemplateID"), parts.last()}},
                            error))
            << error.toStdString();
    }
    ASSERT_TRUE(Db->Commit(error)) << error.toStdString();

    CountingConnection counted(*Db);
    QHash<QString, QByteArray> icons;
    ASSERT_EQ(CDBAccess_Images::ThumbnailsOfOwners(counted, QStringLiteral("parts"), parts, icons, error),
              DBResult::Done)
        << error.toStdString();
    ASSERT_EQ(icons.size(), 250);
    EXPECT_EQ(icons.value(QStringLiteral("P-249")), png(269));
    EXPECT_EQ(counted.count(QStringLiteral("SELECT OwnerID, Thumbnail")), 3);

    // Statements add up in the wrapper; without this the thumbnail lookups of both calls would be
    // counted together as 6.
    counted.statements.clear();
    ASSERT_EQ(CDBAccess_Images::ThumbnailsOfOwners(counted, QStringLiteral("assemblies"), assemblies, icons, error),
              DBResult::Done)
        << error.toStdString();
    // The map still held 250 entries keyed by part. A size of 250 and not 500 shows that the call
    // replaced them.
    ASSERT_EQ(icons.size(), 250);
    EXPECT_EQ(icons.value(QStringLiteral("A-7")), jpeg(27));
    // Assemblies need two lookups for each group: first their template IDs, then the thumbnails of
    // those templates. That makes 3 + 3 statements for 250 assemblies.
    EXPECT_EQ(counted.count(QStringLiteral("SELECT ID, TemplateID")), 3);
    EXPECT_EQ(counted.count(QStringLiteral("SELECT OwnerID, Thumbnail")), 3);
}

CATALOGUE_ON_EVERY_BACKEND(ImageStorage);
