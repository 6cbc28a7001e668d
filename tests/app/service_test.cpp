/*
 * Drives the service status code with an in-memory sink, so that the exact sequence of reports can
 * be compared field by field. serviceMain takes the reporter, a sink and a callback that does the
 * work; the callback is handed a function to call once the service is running, and its return
 * value becomes the exit result. Controls arrive separately through serviceControlHandler, which
 * answers with a code, may report through the same reporter and passes events to the caller's
 * function.
 */
#include "server/app/service.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Platform;

struct RecordingSink : IServiceStatusSink
{
    void setServiceStatus(const ServiceStatus &status) override { reports.push_back(status); }
    std::vector<ServiceStatus> reports;
};

struct Expected
{
    ServiceState state;
    quint32 controls;
    quint32 win32Exit;
    quint32 specificExit;
    quint32 checkPoint;
    quint32 waitHint;
};

constexpr quint32 AllControls = AcceptStop | AcceptShutdown | AcceptParamChange;

void expectReports(const std::vector<ServiceStatus> &reports, const std::vector<Expected> &expected)
{
    // A fatal check, because the loop indexes both vectors by the size of the first. It leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(reports.size(), expected.size());
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].serviceType, ServiceOwnProcess);
        EXPECT_EQ(reports[i].currentState, expected[i].state);
        EXPECT_EQ(reports[i].controlsAccepted, expected[i].controls);
        EXPECT_EQ(reports[i].win32ExitCode, expected[i].win32Exit);
        EXPECT_EQ(reports[i].serviceSpecificExitCode, expected[i].specificExit);
        EXPECT_EQ(reports[i].checkPoint, expected[i].checkPoint);
        EXPECT_EQ(reports[i].waitHint, expected[i].waitHint);
    }
}

TEST(ServiceStatus, ARunReportsPendingRunningStopPendingAndStopped)
{
    ServiceStatusReporter reporter;
    RecordingSink sink;
    std::vector<Event> raised;
    const int result = serviceMain(reporter, &sink, [&](const std::function<void()> &reportRunning) {
        reporter.reportStartPending(); // still waiting for an address
        reporter.reportStartPending();
        reportRunning();
        reporter.reportStartPending(); // running now: nothing more to renew
        // The stop control is handled while the callback is still running, so StopPending is
        // recorded before serviceMain reports Stopped.
        EXPECT_EQ(serviceControlHandler(reporter, ControlStop, [&](Event e) { raised.push_back(e); }), 0u);
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(raised, std::vector<Event>({Event::Stop}));
    // The callback renews StartPending twice, yet three are expected: serviceMain sends the first
    // itself. The check point counts 1, 2, 3, drops to 0 on Running and starts again at 1 for
    // StopPending.
    expectReports(sink.reports, {
                                    {ServiceState::StartPending, 0, 0, 0, 1, 30000},
                                    {ServiceState::StartPending, 0, 0, 0, 2, 30000},
                                    {ServiceState::StartPending, 0, 0, 0, 3, 30000},
                                    {ServiceState::Running, AllControls, 0, 0, 0, 0},
                                    {ServiceState::StopPending, AllControls, 0, 0, 1, 30000},
                                    {ServiceState::Stopped, 0, 0, 0, 0, 0},
                                });
}

TEST(ServiceStatus, AFailedStartEndsStoppedWithTheServiceError)
{
    ServiceStatusReporter reporter;
    RecordingSink sink;
    // The callback's 1 is returned and also lands in the specific exit code, which Windows reads
    // only when the Win32 code is ServiceSpecificError.
    EXPECT_EQ(serviceMain(reporter, &sink, [](const std::function<void()> &) { return 1; }), 1);
    expectReports(sink.reports, {
                                    {ServiceState::StartPending, 0, 0, 0, 1, 30000},
                                    {ServiceState::Stopped, 0, ServiceSpecificError, 1, 0, 0},
                                });
}

TEST(ServiceStatus, NothingIsReportedWithoutAStatusHandle)
{
    ServiceStatusReporter reporter;
    bool ran = false;
    EXPECT_EQ(serviceMain(reporter, nullptr,
                          [&](const std::function<void()> &) {
                              ran = true;
                              return 0;
                          }),
              -1);
    EXPECT_FALSE(ran);
    // Without a sink the call also leaves the stored state at Stopped.
    reporter.reportStatus(ServiceState::Running, 0, 0);
    EXPECT_EQ(reporter.status().currentState, ServiceState::Stopped);
}

TEST(ServiceStatus, ControlsBecomeEvents)
{
    ServiceStatusReporter reporter;
    RecordingSink sink;
    reporter.setSink(&sink);
    std::vector<Event> raised;
    const auto raise = [&](Event e) { raised.push_back(e); };
    const struct
    {
        quint32 control;
        quint32 answer;
        // A running total, since the cases share one sink: shutdown adds the only report and the
        // unknown control leaves it at 1.
        size_t reports;
    } cases[] = {
        {ControlInterrogate, ControlHandled, 0},
        {ControlParamChange, ControlHandled, 0},
        {ControlShutdown, ControlHandled, 1},
        {2 /* pause */, ControlNotImplemented, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(serviceControlHandler(reporter, c.control, raise), c.answer) << c.control;
        EXPECT_EQ(sink.reports.size(), c.reports) << c.control;
    }
    EXPECT_EQ(raised, std::vector<Event>({Event::Reload, Event::Stop}));
    EXPECT_EQ(sink.reports.back().currentState, ServiceState::StopPending);
}

} // namespace
