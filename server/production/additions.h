#pragma once

#include <memory>

#include <QHash>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// Records added in numbers: part lines given to a template and assemblies put into a job,
// up to MaxChosen at once, all or nothing in one transaction (a caller's, when it holds one).
// The chosen IDs are trimmed, the empty ones dropped and repeats (exact comparison) taken
// once, in their order. Results are CheckedWrite codes, a refusal's sentence in message.

namespace AdditionLimits {
constexpr int MaxChosen = 500;
} // namespace AdditionLimits

// What adding parts to a template did, by the parts' display names (a part's name, or its ID
// when it has none), in the order they were chosen.
struct CDBAddPartsResult
{
    QStringList added;
    QStringList existed; // the template had a line of these already: left alone
};

// An assembly that may join a job: neither built nor in any job.
struct CDBJobCandidate
{
    QString id;
    QString name;
    QString partName; // the made part's name as stored, or its ID when the part cannot be read
    QString quantity;
    QString status;
};

// A line of quantity 1 for each chosen part the template has none of, with the part's machine
// requirements handed on to the template; time is the lines' DateAdded. NotFound with "There
// is no such assembly template.".
int AddPartsToTemplate(IDatabaseConnection &db, const QString &templateId, const QStringList &partIds,
                       const QString &time, CDBAddPartsResult &result, QString &message);
// The sentence the apps show for what was added.
QString AddedToTemplateMessage(const CDBAddPartsResult &result);

// Each chosen assembly put into the job, its waste settled with the job's; names gets their
// names. Built assemblies and those in a job already are refused. NotFound with "There is no
// job %1.".
int AddAssembliesToJob(IDatabaseConnection &db, const QString &jobId, const QStringList &assemblyIds,
                       const QString &userName, const QString &time, QStringList &names, QString &message);
// The sentence the apps show for the names of the assemblies added.
QString AddedToJobMessage(const QStringList &names);

// The assemblies that may join a job (CDBAccess_Assemblies::ListJobCandidates without the job's
// check) read a page at a time, so that thousands of them can be listed in slices: each Next
// reads the next page of up to count assemblies in list order, each with its part's name, and
// keeps those whose name or ID passes the filter. Its pages together read what one statement
// reads when they read one state (a snapshot). False with the database error text.
class CJobCandidatesRead
{
public:
    explicit CJobCandidatesRead(const QString &filter);
    ~CJobCandidatesRead();
    CJobCandidatesRead(const CJobCandidatesRead &) = delete;
    CJobCandidatesRead &operator=(const CJobCandidatesRead &) = delete;
    bool Next(IDatabaseConnection &db, int count, QString &error);
    bool Done() const;
    QList<CDBJobCandidate> Take();

private:
    struct State;
    std::unique_ptr<State> state;
};

// Done when the job is there; NotFound with "There is no job %1.", else Error with the text.
int CheckJobExists(IDatabaseConnection &db, const QString &jobId, QString &error);
