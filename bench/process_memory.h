#pragma once
// The memory of the running process as the kernel counts it (/proc/self/status), and the line in which
// a program started by a harness reports it on stdout: "RASCHET_MEMORY <peak KiB> <resident KiB>".

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchsupport {

inline constexpr const char* kMemoryMarker = "RASCHET_MEMORY";

struct ProcessMemory {
    long peakKiB = -1;     // VmHWM: the largest resident set so far
    long residentKiB = -1; // VmRSS: the resident set now
};

inline ProcessMemory ReadProcessMemory() {
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            memory.peakKiB = std::atol(line.c_str() + 6);
        else if (line.rfind("VmRSS:", 0) == 0)
            memory.residentKiB = std::atol(line.c_str() + 6);
    }
    return memory;
}

inline void ReportProcessMemory() {
    const ProcessMemory memory = ReadProcessMemory();
    std::printf("%s %ld %ld\n", kMemoryMarker, memory.peakKiB, memory.residentKiB);
    std::fflush(stdout);
}

} // namespace benchsupport
