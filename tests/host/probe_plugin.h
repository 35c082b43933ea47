// The test probe plug-in's report extension: what the probe saw of its host.
#pragma once

#include <cstdint>

inline constexpr char kProbeId[] = "org.Velmora.test-probe";
inline constexpr char kProbeReportExt[] = "org.Velmora.test-probe.report/1";
inline constexpr std::uint32_t kProbeLatency = 24;

struct ProbeReport {
    std::int32_t processCalls;
    std::int32_t processOnAudioThread;   // host said: audio thread
    std::int32_t processOnMainThread;    // host said: main thread (wrong)
    std::int32_t initOnMainThread;       // host said: main thread during init
    std::int32_t timerTicks;
    std::int32_t mainThreadCallbacks;
    std::int32_t lastBlockFrames;
    std::int32_t minBlockFrames;
    std::int32_t maxBlockFrames;
    std::int32_t renderMode;             // -1 until set
    std::uint32_t channels;              // of the selected configuration
    std::int32_t pipeWriteFd;            // write here to wake the probe's registered fd; -1 if none
    std::int32_t fdReads;                // on_fd calls that found data
};

struct ProbeReportExtension {
    const ProbeReport* (*get)(const void* plugin);
};
