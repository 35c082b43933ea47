#pragma once
// Our declarations of the CLAP 1.2.10 ABI, as much of it as Tovik and its host use.

#include "framework/clap/entry.h"
#include "framework/clap/events.h"
#include "framework/clap/host.h"
#include "framework/clap/plugin.h"
#include "framework/clap/process.h"
#include "framework/clap/stream.h"
#include "framework/clap/version.h"

#include "framework/clap/ext/audio_ports.h"
#include "framework/clap/ext/audio_ports_config.h"
#include "framework/clap/ext/gui.h"
#include "framework/clap/ext/latency.h"
#include "framework/clap/ext/log.h"
#include "framework/clap/ext/params.h"
#include "framework/clap/ext/posix_fd_support.h"
#include "framework/clap/ext/render.h"
#include "framework/clap/ext/state.h"
#include "framework/clap/ext/tail.h"
#include "framework/clap/ext/thread_check.h"
#include "framework/clap/ext/timer_support.h"
#include "framework/clap/ext/track_info.h"
