#pragma once
// Start-up timing: with RASCHET_TIMING=1 in the environment, a window reports on stdout, once, the
// moment its first paint has finished, as "RASCHET_SHOWN <nanoseconds since the epoch> <processor
// nanoseconds>": the processor time the process has used so far, all its threads and the loading of
// its libraries included (-1 where the system does not tell). The timing harness in bench/ reads it;
// without the variable nothing happens.

class QWidget;

namespace shell {

inline constexpr const char* kShownMarker = "RASCHET_SHOWN";

void ReportFirstShowWhenTimed(QWidget* window);

} // namespace shell
