#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The file-name rules: names must be usable as file names on the apps' PCs (Windows ones
// included), so the characters and device names that Windows keeps are refused.

// Below 32, 127, or one of \ / : * ? " < > |.
bool HasForbiddenFileNameChar(QChar c);
// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, whatever the case, before the first dot.
bool IsReservedDeviceName(const QString &name);
// The first rule the name breaks, as a sentence for people; empty when the name is fine.
QString CheckFileName(const QString &name);
// "1 byte", "%1 bytes", "%1 KB" (rounded) or "%1 MB" with one decimal.
QString ByteSizeText(qint64 bytes);
// The type of a file sent without one.
QString DefaultFileMimeType();

// One row of VL_Files: a file of any kind attached to a part, a product, a customer or a
// manufacturer. Its type is what the client says; the server never looks inside.
struct CDBRecord_File : CDBOwnedRules<CDBRecord_File>
{
    QString FileID;
    QString OwnerTable;
    QString OwnerID;
    QString Name;
    QString Description;
    QString MimeType;
    int ByteCount = 0;
    QString UserName;
    QByteArray Data;
    QString DateAdded;

    static constexpr int MaxNameLength = 200;

    static CDBFieldTable<CDBRecord_File> BindFields();

    // Fills out only when every key was read. ByteCount becomes the size of the decoded
    // content; byteCount, size and userName in the JSON are not read.
    static bool FromJson(const QJsonObject &json, CDBRecord_File &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // With size (ByteSizeText of ByteCount) and, when asked, the content as base64.
    QJsonObject ToJson(bool withData) const;
    // ToJson(true) as compact JSON text, made without the content passing through a QString
    // (for a large file that would take four times its size on top).
    QByteArray ToJsonTextWithData() const;
    // The checks every stored file passes: IDs, owner table, name, description.
    bool ValidateValues(QString &error) const;
    // The full check of a new file: ValidateValues, then its type, content and size.
    bool Validate(QString &error, int maxBytes) const;
    // Columns as CDBAccess_Files selects them; Data follows them when withData.
    static CDBRecord_File ReadRow(const CDBQueryResult &result, int row, bool withData = false)
    {
        return Fields().ReadRow(result, row, withData);
    }
};

struct CDBTable_Files : CDBOwnedTableOf<CDBRecord_File>
{ };

// The attached files in VL_Files. The stored ByteCount is the size of Data, whatever the
// record's field says; an update writes Name and Description only. Only Get with data reads
// the Data column: ListByOwner never does. The owner's collection is matched as stored.
class CDBAccess_Files : public CDBOwnedAccess<CDBTable_Files>
{ };
