#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// "image/jpeg" for bytes that begin FF D8 FF, "image/png" for the PNG signature, else an
// empty text. Nothing past the prefix is looked at: the server never decodes a picture.
QString SniffImageType(const QByteArray &bytes);

// One row of VL_Images: a picture of a part, a product, a product variant or an assembly
// template, with a small thumbnail. Width and height are what the client says they are.
struct CDBRecord_Image : CDBOwnedRules<CDBRecord_Image>
{
    QString ImageID;
    QString OwnerTable;
    QString OwnerID;
    QString Name;
    QString Description;
    QString MimeType;
    int Width = 0;
    int Height = 0;
    int ByteCount = 0; // kept beside Data, so lists read without Data still tell the size
    QByteArray Thumbnail;
    QByteArray Data;
    QString DateAdded;

    // The largest thumbnail taken, in bytes.
    static constexpr int MaxThumbnailBytes = 102400;
    // The largest width or height believed.
    static constexpr int MaxDimension = 100000;

    static CDBFieldTable<CDBRecord_Image> BindFields();
    // "parts", "products", "assemblyTemplates", "assemblies": what can be shown with an icon;
    // an assembly shows the picture of its template.
    static const QStringList &IconOwnerTables();

    // Fills out only when every key was read. ByteCount becomes the size of the decoded data.
    static bool FromJson(const QJsonObject &json, CDBRecord_Image &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // Thumbnail and, when asked, Data as base64.
    QJsonObject ToJson(bool withData) const;
    // The checks every stored picture passes: IDs, owner table, name, description.
    bool ValidateValues(QString &error) const;
    // The full check of a new picture: ValidateValues, then the picture, its type, the
    // thumbnail and the size figures.
    bool Validate(QString &error, int maxBytes) const;
    // Columns as CDBAccess_Images selects them; Data follows them when withData.
    static CDBRecord_Image ReadRow(const CDBQueryResult &result, int row, bool withData = false)
    {
        return Fields().ReadRow(result, row, withData);
    }
};

struct CDBTable_Images : CDBOwnedTableOf<CDBRecord_Image>
{ };

// The pictures in VL_Images. The stored ByteCount is the size of Data, whatever the record's
// field says; an update writes Name and Description only. Only Get with data reads the Data
// column: ListByOwner never does. The owner's collection is matched as stored, so a list or
// delete by an owner of another collection finds nothing rather than refusing.
class CDBAccess_Images : public CDBOwnedAccess<CDBTable_Images>
{
public:
    // For each key, the thumbnail of the oldest picture of its owner that has one; for
    // "assemblies" the owner is the assembly's template. Keys without one are absent, and
    // a table outside IconOwnerTables gives an empty map. On a failure (3) the map may hold
    // part of the answer and is not to be used.
    static int ThumbnailsOfOwners(IDatabaseConnection &db, const QString &ownerTable, const QStringList &keys,
                                  QHash<QString, QByteArray> &out, QString &error);
};
