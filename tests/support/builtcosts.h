#pragma once

#include <QString>
#include <QStringList>

class IDatabaseConnection;

namespace testsupport {

// What is wrong with the stored costs of the built assemblies, one line each (empty when
// nothing is), worked out again here from the rows alone:
// - every built assembly's TotalCost is the sum of its lines' stored costs, its own machine
//   time at its machines' rates and its own waste, and its share (by whole quantities) of its
//   job's machine time and waste;
// - every built assembly has the rows of what its build made;
// - every made lot's unit cost is the one its output row records (a made lot that was deleted
//   since is passed over when madeLotsMayBeGone).
// Hours are summed per row and priced rounded half up, as the server prices them; a machine
// without a rate adds nothing. Costs are expected to fit in 64 bits.
QStringList BuiltCostFaults(IDatabaseConnection &db, QString &error, bool madeLotsMayBeGone = false);

} // namespace testsupport
