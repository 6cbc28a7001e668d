/*
 * Turns pictures between JSON, table rows and records, checks new ones, and finds thumbnails for
 * lists of records. A new picture passes through FromJson, which decodes its base64, and then
 * Validate, which holds the bytes' signature against the stated type. The field table from
 * BindFields carries the reading, the JSON and the shared owner checks. ThumbnailsOfOwners stands
 * apart from that path: it works out which record owns the picture for each key, then queries
 * VL_Images in batches.
 */
#include "server/catalogue/image.h"

#include "server/catalogue/base64field.h"
#include "server/db/validators.h"

#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

const QString KeyWidth = QStringLiteral("width");
const QString KeyHeight = QStringLiteral("height");
const QString KeyThumbnail = QStringLiteral("thumbnail");
const QString ImageKeyData = QStringLiteral("data");

const QString Jpeg = QStringLiteral("image/jpeg");
const QString Png = QStringLiteral("image/png");

QVariant ImageDataSize(const CDBRecord_Image &image)
{
    return static_cast<int>(image.Data.size());
}

// Owners looked up per statement, so the statements stay within every driver's limits.
constexpr int BatchSize = 100;

// A whole number within 32 bits; anything else (a text, a fraction, a bool) reads as 0.
int JsonWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested on the double because casting one outside int's range is undefined.
    // 640.0 gives 640; 640.5 and 3000000000 give 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

// One mark per bound value: a count of 3 gives "?, ?, ?". The loops below ask only for batches
// that hold at least one key, so IN () is not produced.
QString Placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

} // namespace

QString SniffImageType(const QByteArray &bytes)
{
    static const QByteArray jpegPrefix("\xFF\xD8\xFF", 3);
    static const QByteArray pngPrefix("\x89PNG\r\n\x1A\n", 8);
    if (bytes.startsWith(jpegPrefix))
        return Jpeg;
    if (bytes.startsWith(pngPrefix))
        return Png;
    return QString();
}

CDBFieldTable<CDBRecord_Image> CDBRecord_Image::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_Images"), &R::ImageID,
                              {&R::Name, &R::Description, &R::MimeType, &R::Width, &R::Height,
                               Bind("ByteCount", &R::ByteCount, &ImageDataSize), &R::Thumbnail, &R::Data});
}

const QStringList &CDBRecord_Image::IconOwnerTables()
{
    // The same list decides which tables an icons request may name and which rights its route is
    // registered with.
    static const QStringList tables = DescribedTable(Fields().Table).IconCollections();
    return tables;
}

bool CDBRecord_Image::FromJson(const QJsonObject &json, CDBRecord_Image &out, QString &error)
{
    CDBRecord_Image read;
    if (!Fields().ReadJson(json, read, error) || !DecodeBase64Field(json, KeyThumbnail, read.Thumbnail, error)
        || !DecodeBase64Field(json, ImageKeyData, read.Data, error))
        return false;
    // A missing or unusable size does not fail the read: it becomes 0, which Validate accepts.
    read.Width = JsonWholeNumber(json.value(KeyWidth));
    read.Height = JsonWholeNumber(json.value(KeyHeight));
    read.ByteCount = static_cast<int>(read.Data.size());
    out = read;
    return true;
}

QList<QPair<QString, QString>> CDBRecord_Image::JsonKeys()
{
    // The four keys added here are those FromJson reads itself, beside the field table. A key
    // added there belongs here too, since the upload route declares its body from this list.
    return JsonKeysOf(Fields().Fields)
           + QList<QPair<QString, QString>>{{KeyThumbnail, QStringLiteral("text (base64)")},
                                            {ImageKeyData, QStringLiteral("text (base64)")},
                                            {KeyWidth, QStringLiteral("whole number")},
                                            {KeyHeight, QStringLiteral("whole number")}};
}

QJsonObject CDBRecord_Image::ToJson(bool withData) const
{
    QJsonObject json = Fields().ToJson(*this);
    json.insert(KeyThumbnail, EncodeBase64(Thumbnail));
    // Without withData the key is absent rather than empty, so a record loaded without its content
    // does not look like an empty picture.
    if (withData)
        json.insert(ImageKeyData, EncodeBase64(Data));
    return json;
}

bool CDBRecord_Image::ValidateValues(QString &error) const
{
    // Also run alone on an update, where Data was not loaded, so nothing here may depend on the
    // picture's bytes.
    return CheckOwnedIdentity(Fields(), Owner(), *this, error) && CheckOwnedValues(Fields(), Owner(), *this, error);
}

bool CDBRecord_Image::Validate(QString &error, int maxBytes) const
{
    if (!ValidateValues(error))
        return false;
    // Tested before the signature, so an empty picture is reported as missing and not as the wrong
    // type.
    if (Data.isEmpty()) {
        error = QStringLiteral("The image has no picture.");
        return false;
    }
    // A picture of exactly maxBytes passes. The text shows whole KB, rounded down: 1049600 bytes
    // against 1048576 read as 1025 KB and 1024 KB.
    if (Data.size() > maxBytes) {
        error = QStringLiteral("The picture is %1 KB; the limit is %2 KB.")
                    .arg(QString::number(Data.size() / 1024), QString::number(maxBytes / 1024));
        return false;
    }
    const QString type = SniffImageType(Data);
    if (type.isEmpty()) {
        error = QStringLiteral("The picture is neither a JPEG nor a PNG file.");
        return false;
    }
    // An exact comparison: a MimeType of "image/jpg" or "IMAGE/PNG" is refused even when the bytes
    // are right, and so is an empty one.
    if (type != MimeType) {
        error = QStringLiteral("The picture is %1, not %2.")
                    .arg(type, MimeType.isEmpty() ? QStringLiteral("(no type given)") : MimeType);
        return false;
    }
    if (Thumbnail.size() > MaxThumbnailBytes) {
        error = QStringLiteral("The thumbnail is %1 KB; the limit is %2 KB.")
                    .arg(QString::number(Thumbnail.size() / 1024), QString::number(MaxThumbnailBytes / 1024));
        return false;
    }
    // The thumbnail is optional and need not share the picture's type: a PNG thumbnail may go with
    // a JPEG picture.
    if (!Thumbnail.isEmpty() && SniffImageType(Thumbnail).isEmpty()) {
        error = QStringLiteral("The thumbnail is neither a JPEG nor a PNG file.");
        return false;
    }
    if (Width < 0 || Width > MaxDimension || Height < 0 || Height > MaxDimension) {
        error = QStringLiteral("The picture's width and height are not plausible.");
        return false;
    }
    return true;
}

// First fills keysOfOwner with the record that holds the picture for each key: the key itself, or
// the record its reference names. Then reads the thumbnails of those owners and hands each to the
// keys waiting on it. Assemblies A1 and A2 of template T1 give one owner, T1, with the keys A1 and
// A2, and both receive the same thumbnail.
int CDBAccess_Images::ThumbnailsOfOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &keys,
                                         QHash<QString, QByteArray> &out, QString &error)
{
    out.clear();
    const CDBIconOwner *iconOwner = nullptr;
    for (const CDBIconOwner &owner : CDBTable_Images::Description().IconOwners) {
        if (owner.Collection == ownerTable)
            iconOwner = &owner;
    }
    if (!iconOwner)
        return DBResult::Done;

    // Which requested keys show the picture of which owner.
    QHash<QString, QStringList> keysOfOwner;
    // Holds each owner once however many keys share it, so an owner falls into a single batch of
    // the second loop.
    QStringList owners;
    const auto addKey = [&](const QString &ownerId, const QString &key) {
        auto it = keysOfOwner.find(ownerId);
        if (it == keysOfOwner.end()) {
            owners.append(ownerId);
            it = keysOfOwner.insert(ownerId, QStringList());
        }
        it->append(key);
    };

    QString lookedUpTable = ownerTable;
    if (!iconOwner->Own()) {
        // The record's picture is that of the record its reference names.
        lookedUpTable = iconOwner->Through.Collection;
        // The names come from the table description and the keys are bound as values. %4 stays
        // open until each batch is known, because the last can be shorter: 250 keys go as 100, 100
        // and 50.
        const QString select =
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                .arg(DescribedTable(iconOwner->Table).KeyColumn(), iconOwner->Through.Column, iconOwner->Table);
        for (qsizetype start = 0; start < keys.size(); start += BatchSize) {
            const QStringList batch = keys.mid(start, BatchSize);
            QVariantList values;
            for (const QString &key : batch)
                values.append(BindText(key));
            const CDBQueryResult result = db.Exec(select.arg(Placeholders(batch.size())), values);
            if (!result.Ok) {
                error = result.Error;
                return DBResult::Error;
            }
            for (int row = 0; row < result.Rows.size(); ++row) {
                // Column 0 is the requested key, column 1 its reference. A record with an empty
                // reference adds no owner and so ends up absent from out.
                const QString named = RowText(result, row, 1);
                if (!named.isEmpty())
                    addKey(named, RowText(result, row, 0));
            }
        }
    } else {
        for (const QString &key : keys)
            addKey(key, key);
    }

    for (qsizetype start = 0; start < owners.size(); start += BatchSize) {
        const QStringList batch = owners.mid(start, BatchSize);
        // The table name comes first to meet the OwnerTable mark; a full batch therefore binds 101
        // values.
        QVariantList values{BindText(lookedUpTable)};
        for (const QString &ownerId : batch)
            values.append(BindText(ownerId));
        // ImageID breaks ties between equal dates, so the same picture is chosen on each call.
        const CDBQueryResult result =
            db.Exec(QStringLiteral("SELECT OwnerID, Thumbnail FROM VL_Images WHERE OwnerTable = ? AND OwnerID IN (%1) "
                                   "ORDER BY DateAdded, ImageID")
                        .arg(Placeholders(batch.size())),
                    values);
        if (!result.Ok) {
            error = result.Error;
            return DBResult::Error;
        }
        // The oldest picture with a thumbnail serves its owner; older ones without are passed over.
        QSet<QString> served;
        for (int row = 0; row < result.Rows.size(); ++row) {
            const QString ownerId = RowText(result, row, 0);
            const QByteArray thumbnail = result.Value(row, 1).toByteArray();
            // An owner is marked only once a thumbnail is found. For T1 with the rows empty, a, b,
            // the first is skipped, a is taken and b is passed over.
            if (served.contains(ownerId) || thumbnail.isEmpty())
                continue;
            served.insert(ownerId);
            for (const QString &key : keysOfOwner.value(ownerId))
                out.insert(key, thumbnail);
        }
    }
    return DBResult::Done;
}
