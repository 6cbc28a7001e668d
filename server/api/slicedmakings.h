#pragma once

#include "server/api/guards.h"
#include "server/api/httpresponse.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CReadSnapshot;
class IDatabaseConnection;

// What an answer made in slices is, for its askers to share it: its key (the route, its
// arguments and what the caller sees of it, such as the currency; one of KeptAnswerKey's) and
// every table it reads (as CKeptAnswer names them). An empty key shares nothing.
struct SharedAnswer
{
    QString key;
    QStringList tables;
};

// The makings of answers in slices over snapshots of the database. As many are made at once as
// readers of it are kept (CReadSnapshots::KeptReaders): each holds a snapshot's connection and
// its working memory while it is made (the reorder list of a million parts some 80 MB); the rest
// wait their turn in the order they came, without a snapshot, and take theirs when it comes.
// Askers of the same answer at the same versions of the tables it reads share one making and its
// bytes: one that comes while it is made follows it (its slices drive the same making, so it ends
// also when the first asker is gone), one that comes after finds the answer kept under those
// versions (CKeptAnswer, when it is small enough) or still held by an asker being answered. Only
// answers that are the same for every caller the route's guards let through are shared.
class SlicedMakings
{
public:
    // The answer made in slices over a snapshot.
    using Make = std::function<std::shared_ptr<SlicedAnswer>(std::shared_ptr<CReadSnapshot> snapshot)>;
    // A snapshot taken now; null with the answer in refusal when none can be had.
    using TakeSnapshot = std::function<std::shared_ptr<CReadSnapshot>(GuardAnswer &refusal)>;

    // main: the connection the snapshots are taken beside, null without a database.
    SlicedMakings(TakeSnapshot take, std::function<IDatabaseConnection *()> main);
    ~SlicedMakings();
    SlicedMakings(const SlicedMakings &) = delete;
    SlicedMakings &operator=(const SlicedMakings &) = delete;

    // The answer of make, begun now when its turn is there (a refusal at once when no snapshot
    // can be had), else once it comes; shared with the other askers of what as above.
    HttpResponse answer(const SharedAnswer &what, Make make);

    // How many answers are being made, how many askers wait for their turn, and how many were
    // answered what was made for another asker (for tests).
    int making() const;
    int waiting() const;
    int shared() const;

    struct State;

private:
    std::shared_ptr<State> state;
};
