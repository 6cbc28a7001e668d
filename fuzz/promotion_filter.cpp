// The filter of the part-promotion candidates as a query sends it, against a part's name:
// the bytes before the first newline are the filter, the rest the name.
#include "fuzz/fuzzsupport.h"

#include "server/stock/promotion.h"

FUZZ_TARGET(promotion_filter)(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(fuzzBytes(data, size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString filter = newline < 0 ? input : input.left(newline);
    const QString name = newline < 0 ? QString() : input.mid(newline + 1);

    const bool matches = MatchesFilterTerms(filter, name);
    FUZZ_CHECK(MatchesFilterTerms(QString(), name), "an empty filter lets every name through");
    FUZZ_CHECK(MatchesFilterTerms(QStringLiteral("*"), name), "a lone star fits every name");
    // One more piece can only let more through (a filter of no pieces lets all through).
    const bool hasPiece = !QString(filter).remove(QLatin1Char(';')).remove(QLatin1Char(',')).simplified().isEmpty();
    if (matches && hasPiece)
        FUZZ_CHECK(MatchesFilterTerms(filter + QStringLiteral(";zz"), name), "a further piece narrows nothing");
    const QString plain = name.trimmed();
    if (!plain.isEmpty() && !plain.contains(QLatin1Char(';')) && !plain.contains(QLatin1Char(','))
        && !plain.contains(QLatin1Char('*')) && !plain.contains(QLatin1Char('?')))
        FUZZ_CHECK(MatchesFilterTerms(plain, name), "a name's own words fit it");
    // The index queries made of a filter the route takes: every phrase quoted whole.
    if (filter.size() <= PromotionLimits::MaxFilterCharacters) {
        QString plainQuery, others;
        QStringList runs;
        if (CPromotionFilter(filter).TrigramQueries({QStringLiteral("PartID"), QStringLiteral("Name")}, plainQuery,
                                                    others, runs))
            FUZZ_CHECK(plainQuery.count(QLatin1Char('"')) % 2 == 0 && others.count(QLatin1Char('"')) % 2 == 0,
                       "the index queries quote their phrases whole");
    }
    return 0;
}
