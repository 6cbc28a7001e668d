#pragma once

#include "server/db/results.h"
#include "server/production/assembly.h"
#include "support/backendtest.h"

#include <gtest/gtest.h>

// The rows the data-layer suites build frames from, all added at Added: a frame takes 0.5 m of
// tube (split across lots as it comes) and 2 bolts (whole units, from one lot) a build.
class FrameRowsTest : public testsupport::BackendDbTest
{
protected:
    // framePart: the part an assembly's own row names.
    explicit FrameRowsTest(const char *framePart) : framePart(framePart) { }

    void SetUp() override
    {
        BackendDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seedRows().part("TUBE", "Tube", "m", false, true);
        seedRows().part("BOLT", "Bolt", "", true, false);
        seedRows().assemblyTemplate("T1", "Frame", "FRAME");
        seedRows().templatePart("L1", "T1", "TUBE", "0.5");
        seedRows().templatePart("L2", "T1", "BOLT", "2");
    }

    testsupport::SeedRows seedRows() { return testsupport::SeedRows(*db, Added); }

    // A planned assembly of the frame template with its needs.
    void assembly(const char *id, const char *quantity, const char *job = "")
    {
        seedRows().assembly(QLatin1String(id), QStringLiteral("Frame %1").arg(QLatin1String(id)), "T1",
                            QLatin1String(framePart), QLatin1String(quantity), "Planned", QLatin1String(job));
        QString error;
        ASSERT_EQ(CDBAccess_Assemblies::InitNeeds(*db, QLatin1String(id), error), CheckedWrite::Done)
            << error.toStdString();
    }

    inline static const QString Added = QStringLiteral("2024-05-01T08:00:00Z");

private:
    const char *framePart;
};
