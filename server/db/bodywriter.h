#pragma once

#include "server/db/sqlhelpers.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

// A JSON body written a step at a time, so that a large answer does not hold the server's one
// thread at once. State, the writer's own, is complete only in the writer's .cpp: it has
// Unit(ms, error) (one read or batch, false with its error text; ms the time its step was given,
// by which a read may size itself), a stage that ends at
// State::Stage::Done and the body written. The members below are made there alone
// (`template class CBodyWriter<State>;`); the writer's header declares them made there
// (`extern template class CBodyWriter<State>;`).
template <typename State>
class CBodyWriter
{
public:
    CBodyWriter(const CBodyWriter &) = delete;
    CBodyWriter &operator=(const CBodyWriter &) = delete;

    // Works for about ms milliseconds (one unit at least); false with the first failing
    // unit's error text.
    bool Step(int ms, QString &error);
    bool Done() const;
    QByteArray TakeBody();

protected:
    explicit CBodyWriter(std::unique_ptr<State> state);
    ~CBodyWriter();

    std::unique_ptr<State> state;
};

template <typename State>
CBodyWriter<State>::CBodyWriter(std::unique_ptr<State> state) : state(std::move(state))
{ }

template <typename State>
CBodyWriter<State>::~CBodyWriter() = default;

template <typename State>
bool CBodyWriter<State>::Step(int ms, QString &error)
{
    return RunUnitsFor(
        ms, [this, ms, &error] { return state->Unit(ms, error); }, [this] { return Done(); });
}

template <typename State>
bool CBodyWriter<State>::Done() const
{
    return state->stage == State::Stage::Done;
}

template <typename State>
QByteArray CBodyWriter<State>::TakeBody()
{
    return std::move(state->body);
}
